#pragma once

// Four independent CAST5 encryptions at once. CFB decryption knows every keystream input in
// advance, so interleaving hides the latency of the table lookups of one chain behind the
// others. Results are bit-identical to four calls of Cast5Encrypt.

#include <cstdint>

#include "crypto/cast5.h"

// left[j], right[j] are the big-endian halves of block j; on return they hold the first and
// second output words (R16 and L16) of its encryption.
void Cast5EncryptFour(const Cast5Context* context, uint32_t* left, uint32_t* right);
