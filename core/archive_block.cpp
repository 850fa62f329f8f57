/*
 * Clears the raw buffer before reading and decrypting, so bytes a short read leaves unfilled go
 * into DecryptBlock as zeros, not as leftovers from an earlier block.
 */
#include "core/archive_block.h"

#include <cstring>

#include "core/regular_file.h"
#include "crypto/block_decryption.h"

void ReadArchiveBlock(std::FILE* file, const ArchiveTrailer* trailer,
                      const Cast5Context* keySchedule, uint32_t blockNumber, uint8_t* raw,
                      uint8_t* plain) {
    std::memset(raw, 0, BlockSize);
    const std::size_t bytesRead = ReadFileBytes(file, raw, BlockSize);
    static_cast<void>(bytesRead);
    DecryptBlock(trailer, keySchedule, blockNumber, raw, plain);
}
