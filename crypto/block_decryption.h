#pragma once

// Decryption of one 512-byte archive block: two-lane 64-bit CFB in each half (second half
// first, the first half's IV taken from the decrypted end of the block), then two words masked
// with running sums seeded with the block number and the salt.

#include <cstdint>

#include "base/archive_trailer.h"
#include "base/byte_order.h"
#include "crypto/cast5.h"

constexpr unsigned BlockSize = 512;
constexpr unsigned LaneUnitSize = 16;
constexpr unsigned UnitsPerHalf = 16;

// Decrypts all 512 bytes of block `blockNumber`. encrypted and plain may be the same buffer.
void DecryptBlock(const ArchiveTrailer* trailer, const Cast5Context* keySchedule,
                  uint32_t blockNumber, const uint8_t* encrypted, uint8_t* plain);

// The running sums over words 0..125 of a plain block: returns a in *sumA and d in *sumD.
void ComputeBlockSums(const uint8_t* salt, uint32_t blockNumber, const uint8_t* plain,
                      uint32_t* sumA, uint32_t* sumD);

// The block sums' mask: word 126 (bytes 504-507, little-endian) XOR d and word 127 XOR a, the
// sums taken over words 0..125, which it leaves as they are; so the same call masks a plain
// block before encryption (the writer) and unmasks it after decryption. Inline: it is the last
// step of every block's decryption.
inline void MaskWithBlockSums(const uint8_t* salt, uint32_t blockNumber, uint8_t* block) {
    uint32_t a;
    uint32_t d;
    ComputeBlockSums(salt, blockNumber, block, &a, &d);
    StoreLittleEndian32(block + 504, LoadLittleEndian32(block + 504) ^ d);
    StoreLittleEndian32(block + 508, LoadLittleEndian32(block + 508) ^ a);
}
