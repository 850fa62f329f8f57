#pragma once

#include <cstdint>

// The eight CAST-128 tables, one after the other (8,192 bytes, read-only).
// kCast5Sboxes[0..3] are S1-S4 of the round function, [4..7] S5-S8 of the key schedule.
extern const uint32_t kCast5Sboxes[8][256];
