#pragma once

#include <cstddef>

// Overwrites memory with zeros in a way the compiler cannot drop, even when the memory is
// released right afterwards (memset followed by a compiler barrier that may read it, or writes
// through a volatile pointer where there is no such barrier). Used for every secret before release.
void SecureWipe(void* memory, std::size_t size);
