#pragma once

// A 64-bit seek on a C stream: archives may be larger than 2 GiB.

#include <cstdint>
#include <cstdio>

// origin is SEEK_SET, SEEK_CUR or SEEK_END. Returns true on success.
bool SeekFile64(std::FILE* file, int64_t offset, int origin);
