#pragma once

// The output file of the platform tables: the C runtime's buffered stream, opened for binary
// writing, with a buffer of its own that is large enough for whole runs of file content.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/file_system.h"

// Bytes the stream gathers before it calls the system; a file smaller than this is written
// by one call when it is closed.
constexpr std::size_t OutputFileBufferSize = 64 * 1024;

// Takes over a stream just opened for binary writing; null (the stream closed) when the buffer
// cannot be had.
OutputFile* AdoptOutputStream(std::FILE* stream);

// Returns the number of bytes written, fewer than count only on failure.
std::size_t WriteBufferedOutput(OutputFile* file, const uint8_t* bytes, std::size_t count);

// Flushes, closes and releases the file; false when buffered bytes could not be written.
bool CloseBufferedOutputFile(OutputFile* file);
