#pragma once

// One 512-byte block of the archive data read from its file and decrypted, the same way by
// whichever stage reads it: on one thread or ahead on a second, the blocks are the same.

#include <cstdint>
#include <cstdio>

#include "base/archive_trailer.h"
#include "crypto/cast5.h"

// Reads the next block from `file` (at its position) into `raw` and decrypts it as block
// `blockNumber` into `plain` (which may be `raw`). A short read at the end of the file leaves the
// rest of the block zero; the count is deliberately not examined: the damage shows in the
// decompression.
void ReadArchiveBlock(std::FILE* file, const ArchiveTrailer* trailer,
                      const Cast5Context* keySchedule, uint32_t blockNumber, uint8_t* raw,
                      uint8_t* plain);
