#include "crypto/secure_wipe.h"

void SecureWipe(void* memory, std::size_t size) {
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(memory);
    while (size-- != 0) {
        *bytes++ = 0;
    }
}
