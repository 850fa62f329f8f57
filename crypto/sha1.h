#pragma once

// SHA-1 (FIPS 180-1): incremental hashing into a caller-owned context; nothing is allocated.

#include <cstdint>

struct Sha1Context {
    // Input not yet compressed. While a block is compressed the same storage holds the sixteen
    // message words in host order and then the expanded schedule.
    union {
        uint8_t block[64];
        uint32_t blockWords[16];
    };
    // H0..H4; after Sha1Final these 20 bytes are the digest, big-endian, H0 first.
    union {
        uint32_t digestState[5];
        uint8_t digestBytes[20];
    };
    uint32_t lengthHigh;  // bytes hashed so far, high word
    uint32_t lengthLow;   // bytes hashed so far, low word
};

static_assert(sizeof(Sha1Context) == 92, "the context is a plain 92-byte record");

// Sets the length to 0 and the chaining values to the standard initial values. Leaves `block`
// as it is.
void Sha1Init(Sha1Context* context);

// Hashes `length` bytes (0 allowed). Any split of a message gives the digest of the whole.
void Sha1Update(Sha1Context* context, const uint8_t* bytes, uint32_t length);

// Pads, compresses the last block(s) and rewrites digestState in place as the 20 digest bytes.
// Returns a pointer into the context, valid while the context lives and is not reused. The
// context is not wiped: its owner does that.
const uint8_t* Sha1Final(Sha1Context* context);
