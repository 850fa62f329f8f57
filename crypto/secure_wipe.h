#pragma once

#include <cstddef>

// Overwrites memory with zeros through a volatile pointer, so the compiler keeps the writes
// even when the memory is released right afterwards. Used for every secret before release.
void SecureWipe(void* memory, std::size_t size);
