#pragma once

// The three CAST-128 round functions, shared by the one-block and the interleaved paths.

#include <cstdint>

#include "base/byte_order.h"
#include "crypto/cast5_sboxes.h"

namespace cast5_rounds {

const uint32_t* const S1 = kCast5Sboxes[0];
const uint32_t* const S2 = kCast5Sboxes[1];
const uint32_t* const S3 = kCast5Sboxes[2];
const uint32_t* const S4 = kCast5Sboxes[3];
const uint32_t* const S5 = kCast5Sboxes[4];
const uint32_t* const S6 = kCast5Sboxes[5];
const uint32_t* const S7 = kCast5Sboxes[6];
const uint32_t* const S8 = kCast5Sboxes[7];

inline uint32_t RoundType1(uint32_t data, uint32_t km, uint32_t kr) {
    const uint32_t i = RotateLeft32(km + data, kr);
    return ((S1[i >> 24] ^ S2[(i >> 16) & 0xFF]) - S3[(i >> 8) & 0xFF]) + S4[i & 0xFF];
}

inline uint32_t RoundType2(uint32_t data, uint32_t km, uint32_t kr) {
    const uint32_t i = RotateLeft32(km ^ data, kr);
    return ((S1[i >> 24] - S2[(i >> 16) & 0xFF]) + S3[(i >> 8) & 0xFF]) ^ S4[i & 0xFF];
}

inline uint32_t RoundType3(uint32_t data, uint32_t km, uint32_t kr) {
    const uint32_t i = RotateLeft32(km - data, kr);
    return ((S1[i >> 24] + S2[(i >> 16) & 0xFF]) ^ S3[(i >> 8) & 0xFF]) - S4[i & 0xFF];
}

// Round r (1..16) with its own key pair, read from the context directly.
#define CAST5_ROUND(type, target, source, r) \
    target ^= RoundType##type(source, k[2 * ((r)-1)], k[2 * ((r)-1) + 1])

}  // namespace cast5_rounds
