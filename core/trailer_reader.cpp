#include "core/trailer_reader.h"

#include <cstring>

#include "base/byte_order.h"
#include "core/file_seek.h"
#include "core/regular_file.h"

namespace {

bool ReadBytes(std::FILE* file, uint8_t* bytes, std::size_t size) {
    return ReadFileBytes(file, bytes, size) == size;
}

bool ReadLittleEndian16(std::FILE* file, uint16_t* value) {
    uint8_t bytes[2];
    if (!ReadBytes(file, bytes, sizeof bytes)) return false;
    *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool ReadLittleEndian32(std::FILE* file, uint32_t* value) {
    uint8_t bytes[4];
    if (!ReadBytes(file, bytes, sizeof bytes)) return false;
    *value = LoadLittleEndian32(bytes);
    return true;
}

bool ReadLittleEndian64(std::FILE* file, uint64_t* value) {
    uint8_t bytes[8];
    if (!ReadBytes(file, bytes, sizeof bytes)) return false;
    *value = LoadLittleEndian64(bytes);
    return true;
}

bool ReadFields(std::FILE* file, ArchiveTrailer* trailer) {
    // Packed fields cannot be bound to references: read into locals, then store.
    uint32_t dataOffset = 0;
    uint64_t dataLength = 0;
    uint64_t reserved = 0;
    uint16_t iterationCount = 0;
    if (!ReadBytes(file, trailer->magic, sizeof trailer->magic) ||
        !ReadLittleEndian32(file, &dataOffset) || !ReadLittleEndian64(file, &dataLength) ||
        !ReadLittleEndian64(file, &reserved) ||
        !ReadBytes(file, trailer->salt, sizeof trailer->salt) ||
        !ReadLittleEndian16(file, &iterationCount) ||
        !ReadBytes(file, trailer->checkValue, sizeof trailer->checkValue)) {
        return false;
    }
    trailer->dataOffset = dataOffset;
    trailer->dataLength = dataLength;
    trailer->reserved = reserved;
    trailer->iterationCount = iterationCount;
    return true;
}

}  // namespace

void ReadTrailer(std::FILE* file, ArchiveTrailer* trailer) {
    std::memset(trailer, 0, sizeof *trailer);
    // A failed seek (file shorter than the trailer) must not read from wherever the file is.
    if (!SeekFile64(file, -static_cast<int64_t>(TrailerSize), SEEK_END) ||
        !ReadFields(file, trailer)) {
        std::memset(trailer, 0, sizeof *trailer);
    }
}

bool HasTrailerMagic(const ArchiveTrailer& trailer) {
    return std::memcmp(trailer.magic, TrailerMagic, sizeof TrailerMagic) == 0;
}
