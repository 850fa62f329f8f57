#include "base/byte_order.h"

void LoadBigEndianWords(uint32_t* destination, const uint8_t* source, unsigned wordCount) {
    for (unsigned i = 0; i < wordCount; ++i) {
        // Read the four bytes before the word is written: the storage may be shared.
        const uint32_t word = LoadBigEndian32(source + 4 * i);
        destination[i] = word;
    }
}
