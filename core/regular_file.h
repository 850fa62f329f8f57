#pragma once

// The archive, a decoder's data file and the writer's stub are read only when they are regular
// files. Whatever is at the path when it is opened counts, not what a check saw moments
// before: a FIFO swapped in would block the run for ever, a device would be read without end.

#include <cstddef>
#include <cstdio>

#ifdef _WIN32
// A path in a Windows folder names a file or a folder, never a pipe, and fopen refuses a
// folder: the runtime's open is enough there (and costs the program no new import).
inline std::FILE* OpenRegularFileForReading(const char* path) { return std::fopen(path, "rb"); }

// Reads of a file are never interrupted on Windows.
inline std::size_t ReadFileBytes(std::FILE* file, void* bytes, std::size_t size) {
    return std::fread(bytes, 1, size, file);
}
#else
// Opens `path` for reading (binary, closed on exec) when it is a regular file. It never waits:
// a FIFO without a writer or a device is opened without blocking, seen for what it is and
// closed. Null with errno set otherwise (EISDIR for a folder, ENXIO for the rest). An open a
// signal interrupts is made again: a regular file opens at once, and a cancel is seen at the
// run's next report.
std::FILE* OpenRegularFileForReading(const char* path);

// fread, going on where a signal handler interrupted the system's read: a regular file ends
// only at its end. Fewer than `size` bytes at the end of the file or on a real read error.
std::size_t ReadFileBytes(std::FILE* file, void* bytes, std::size_t size);
#endif
