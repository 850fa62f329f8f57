#pragma once

// Finding the file that holds the archive data: the executable itself (self-contained), or,
// for a decoder (a "NAME.decoder.qra.exe" whose trailer has a data offset of 0), the sibling
// data file "NAME.qra.exe". The outcome is data; showing a failure is the caller's job.

#include "base/archive_trailer.h"
#include "base/path_buffer_size.h"
#include "core/archive_names.h"

// Why the archive could not be found. Each caller words it its own way (the program from its
// string table, qra in its own texts); 0 is no reason, so a failure always names one.
enum class ArchiveLocationError : unsigned char {
    CannotOpen = 1,        // a file cannot be opened for reading, or its path does not fit
    DecoderWithoutSuffix,  // a decoder trailer in a file whose name lacks ".decoder.qra.exe"
    NotValid,              // no "ZEMQRA" magic (also a file shorter than 44 bytes)
};

struct ArchiveLocationFailure {
    ArchiveLocationError error;
    char path[PathBufferSize];  // the file at fault (cut short when it does not fit)
};

// The first occurrence of pattern in text, ASCII letters compared without regard to case;
// null when absent (also when pattern is longer than text).
const char* FindNoCase(const char* text, const char* pattern);

// Starting from the executable's own path, follows decoders to their data files and reads the
// trailer of the file that holds the archive. Returns true with *trailer and archivePath (260
// characters) filled; false with *failure filled, naming the file at fault: the executable
// itself or a data file along the way.
bool FindArchive(const char* executablePath, ArchiveTrailer* trailer, char* archivePath,
                 ArchiveLocationFailure* failure);
