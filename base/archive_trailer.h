#pragma once

// The 44-byte record at the very end of an archive file: packed, little-endian.

#include <cstdint>

constexpr unsigned TrailerSize = 44;
constexpr char TrailerMagic[6] = {'Z', 'E', 'M', 'Q', 'R', 'A'};

#pragma pack(push, 1)
struct ArchiveTrailer {
    uint8_t magic[6];         // "ZEMQRA", no terminator
    uint32_t dataOffset;      // first encrypted block; 0 = decoder, data in the sibling file
    uint64_t dataLength;      // decrypted payload bytes handed out by the block reader
    uint64_t reserved;        // read, never interpreted
    uint8_t salt[8];          // key derivation salt; also seeds the block sums
    uint16_t iterationCount;  // hashing rounds of the key derivation
    uint8_t checkValue[8];    // passphrase check value
};
#pragma pack(pop)

static_assert(sizeof(ArchiveTrailer) == TrailerSize, "the trailer is 44 packed bytes");

// Byte offsets of the fields in the stored record.
constexpr unsigned TrailerMagicOffset = 0;
constexpr unsigned TrailerDataOffsetOffset = 6;
constexpr unsigned TrailerDataLengthOffset = 10;
constexpr unsigned TrailerReservedOffset = 18;
constexpr unsigned TrailerSaltOffset = 26;
constexpr unsigned TrailerIterationCountOffset = 34;
constexpr unsigned TrailerCheckValueOffset = 36;
