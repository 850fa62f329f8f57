#pragma once

#include <cstddef>
#include <cstdint>

// Fills `size` bytes from the operating system's secure generator. Returns false on failure.
bool FillSecureRandom(uint8_t* bytes, std::size_t size);
