#pragma once

// Decryption of one 512-byte archive block: two-lane 64-bit CFB in each half (second half
// first, the first half's IV taken from the decrypted end of the block), then two words masked
// with running sums seeded with the block number and the salt.

#include <cstdint>

#include "core/archive_trailer.h"
#include "crypto/cast5.h"

constexpr unsigned BlockSize = 512;
constexpr unsigned LaneUnitSize = 16;
constexpr unsigned UnitsPerHalf = 16;

// Decrypts all 512 bytes of block `blockNumber`. encrypted and plain may be the same buffer.
void DecryptBlock(const ArchiveTrailer* trailer, const Cast5Context* keySchedule,
                  uint32_t blockNumber, const uint8_t* encrypted, uint8_t* plain);

// The running sums over words 0..125 of a plain block: returns a in *sumA and d in *sumD.
// Shared with the writer's inverse.
void ComputeBlockSums(const uint8_t* salt, uint32_t blockNumber, const uint8_t* plain,
                      uint32_t* sumA, uint32_t* sumD);
