#pragma once

// The records of the decompressed payload, back to back: size (SizeFieldBytes, unsigned
// little-endian), name (non-zero bytes and one zero byte: the path below the output directory,
// ANSI, '\\' between levels), then size content bytes. A size of DirectoryMarker makes a
// directory record, which has no content. The payload writer reads them; the archive writer
// writes them.

#include <cstdint>

constexpr uint64_t DirectoryMarker = 0xFFFFFFFFFFFFFFFFull;
constexpr unsigned SizeFieldBytes = 8;
