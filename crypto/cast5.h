#pragma once

// CAST-128 (CAST5, RFC 2144) with 16-byte keys: 16 rounds on 8-byte blocks. The rest of the
// program and the archive writer reach it through the Cast5Cipher descriptor
// (cipher_descriptor.h); the block decryption through its eight-way form (cast5_interleaved.h).

#include <cstdint>

// The expanded key: for round i (1..16), words[2(i-1)] is the masking key Km(i) and
// words[2(i-1)+1] the rotation key Kr(i), 0..31. Host byte order; never written to a file.
// Its owner wipes it before releasing it.
struct Cast5Context {
    uint32_t words[32];
};

static_assert(sizeof(Cast5Context) == 128, "the key schedule is 128 bytes");

// Expands key bytes 0..15 into all 32 words of the context; the key is only read.
void Cast5KeySetup(Cast5Context* context, const uint8_t* key);

// Encrypts one 8-byte block (big-endian halves). input and output may be the same bytes.
void Cast5Encrypt(const Cast5Context* context, const uint8_t* input, uint8_t* output);

// The inverse of Cast5Encrypt, with the same in-place allowance.
void Cast5Decrypt(const Cast5Context* context, const uint8_t* input, uint8_t* output);

// Replaces the key in the context by one derived from the current key and `length` bytes.
// Only the low 16 bits of the length enter the result.
void Cast5Wash(Cast5Context* context, const uint8_t* bytes, uint32_t length);
