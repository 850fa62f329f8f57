#pragma once

// Hex text to bytes and back, for tables of published vectors.

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> FromHex(const std::string& hex);
std::string ToHex(const uint8_t* bytes, std::size_t size);
inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    return ToHex(bytes.data(), bytes.size());
}
