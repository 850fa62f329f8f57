#pragma once

// The archive settings the extraction target and its seeds share. The key is derived once per
// process: a run of the target must not spend its time hashing.

#include <cstdint>

#include "base/archive_trailer.h"
#include "crypto/cast5.h"

constexpr char FuzzPassphrase[] = "fuzz";
constexpr uint8_t FuzzSalt[8] = {0x5A, 0x45, 0x4D, 0x66, 0x75, 0x7A, 0x7A, 0x21};
constexpr uint16_t FuzzIterationCount = 3;
constexpr uint32_t FuzzStubSize = 16;  // bytes before the data in the target's archive file

// A trailer with the fixed salt, iteration count and check value.
ArchiveTrailer FuzzTrailer(uint32_t dataOffset, uint64_t dataLength);

// The key schedule of FuzzPassphrase, obtained through CheckPassphrase on the first call.
const Cast5Context* FuzzKey();
