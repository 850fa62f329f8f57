#include "base/secure_wipe.h"

#include <cstring>

void SecureWipe(void* memory, std::size_t size) {
#if defined(__GNUC__)
    // memset at full speed, as the extraction wipes as it goes (each block's keystream, each
    // chunk of read-ahead blocks once handed out); the empty assembly statement may read any
    // memory it is pointed at, so the compiler must keep the zeros even when the memory is
    // released right afterwards.
    std::memset(memory, 0, size);
    __asm__ __volatile__("" : : "r"(memory) : "memory");
#else
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(memory);
    while (size-- != 0) {
        *bytes++ = 0;
    }
#endif
}
