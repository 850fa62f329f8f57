#pragma once

// Whole files as bytes, for tests. The path is handed to fopen as it is (ANSI on Windows).

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> ReadFileBytes(const std::string& path);  // empty when missing
// Throws std::runtime_error when the file cannot be written whole.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
