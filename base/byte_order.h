#pragma once

// Byte-order helpers shared by the primitives: one place, so every file reads bytes the same way.

#include <cstdint>

inline uint32_t LoadBigEndian32(const uint8_t* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

inline void StoreBigEndian32(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

// Stores wordCount big-endian words of `source` as host-order words in `destination`.
// Destination and source may be the same storage.
void LoadBigEndianWords(uint32_t* destination, const uint8_t* source, unsigned wordCount);

inline uint32_t LoadLittleEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

inline void StoreLittleEndian32(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

inline uint64_t LoadLittleEndian64(const uint8_t* bytes) {
    return static_cast<uint64_t>(LoadLittleEndian32(bytes)) |
           (static_cast<uint64_t>(LoadLittleEndian32(bytes + 4)) << 32);
}

inline void StoreLittleEndian64(uint8_t* bytes, uint64_t value) {
    StoreLittleEndian32(bytes, static_cast<uint32_t>(value));
    StoreLittleEndian32(bytes + 4, static_cast<uint32_t>(value >> 32));
}

inline uint32_t RotateLeft32(uint32_t value, unsigned count) {
    // The branch-free form, which compilers turn into one rotate instruction.
    count &= 31;
    return (value << count) | (value >> ((32 - count) & 31));
}
