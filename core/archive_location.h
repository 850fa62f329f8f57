#pragma once

// Finding the file that holds the archive data: the executable itself (self-contained), or,
// for a decoder (a "NAME.decoder.qra.exe" whose trailer has a data offset of 0), the sibling
// data file "NAME.qra.exe". The outcome is data; showing a failure is the caller's job.

#include "base/archive_trailer.h"
#include "base/path_buffer_size.h"
#include "core/archive_names.h"

// Why the archive could not be found: the string-table id of the message and its caption,
// which is either the string-table id captionId or, when captionId is 0, captionPath.
struct ArchiveLocationFailure {
    unsigned messageId;                // 5083 not valid, 5089 cannot open, 5090 decoder name
    unsigned captionId;                // 5082 "ZEM Error", or 0
    char captionPath[PathBufferSize];  // the path that could not be opened (5089)
};

// The first occurrence of pattern in text, ASCII letters compared without regard to case;
// null when absent (also when pattern is longer than text).
const char* FindNoCase(const char* text, const char* pattern);

// Starting from the executable's own path, follows decoders to their data files and reads the
// trailer of the file that holds the archive. Returns true with *trailer and archivePath (260
// characters) filled; false with *failure filled:
// - a file cannot be opened for reading (or the path does not fit 260 characters):
//   5089, captioned with that path;
// - a decoder trailer in a file whose name lacks ".decoder.qra.exe": 5090, caption 5082;
// - no "ZEMQRA" magic (also a file shorter than 44 bytes): 5083, caption 5082.
bool FindArchive(const char* executablePath, ArchiveTrailer* trailer, char* archivePath,
                 ArchiveLocationFailure* failure);
