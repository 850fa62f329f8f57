#pragma once

// The one cipher of the program, reached through a constant table of sizes and operations.

#include <cstdint>

#include "crypto/cast5.h"

struct CipherDescriptor {
    const char* cipherName;  // "CAST5"
    uint32_t algorithmId;    // number of the cipher: 3
    uint32_t blockSize;      // bytes per cipher block: 8
    uint32_t keySize;        // key bytes that keySetup reads: 16
    uint32_t contextSize;    // bytes of the expanded key: 128
    uint32_t auxValue;       // 4; read by nothing, kept for the record's shape
    // Expands a key into a context.
    void (*keySetup)(Cast5Context* context, const uint8_t* key);
    // Encrypts one block; input and output may coincide.
    void (*encrypt)(const Cast5Context* context, const uint8_t* input, uint8_t* output);
    // Decrypts one block; input and output may coincide.
    void (*decrypt)(const Cast5Context* context, const uint8_t* input, uint8_t* output);
    // Folds bytes into the key.
    void (*wash)(Cast5Context* context, const uint8_t* bytes, uint32_t length);
};

extern const CipherDescriptor Cast5Cipher;
