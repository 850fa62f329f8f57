#pragma once

// Eight independent CAST5 encryptions at once. CFB decryption knows every keystream input in
// advance, so interleaving hides the latency of one chain's table lookups behind the others:
// one encryption is a chain of 16 dependent rounds, and it takes about eight chains in flight
// to keep the load and arithmetic units busy (four left them waiting half of the time, on
// 64-bit and 32-bit x86 alike). Results are bit-identical to eight calls of Cast5Encrypt.

#include <cstdint>

#include "crypto/cast5.h"

constexpr unsigned Cast5InterleavedBlocks = 8;

// blocks: for each of the eight blocks its two big-endian halves (L0, R0), one pair after the
// other. outputs: for each block the two words of its encryption in output order (R16, L16),
// one pair after the other. The two arrays do not overlap.
void Cast5EncryptEight(const Cast5Context* context, const uint32_t* blocks, uint32_t* outputs);
