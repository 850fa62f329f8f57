#pragma once

// Reading the 44-byte ArchiveTrailer from the end of an open archive file.

#include <cstdio>

#include "base/archive_trailer.h"

// Moves the file to 44 bytes before its end (a 64-bit seek) and reads the seven fields, each
// with its own read, little-endian, into *trailer. Reports nothing itself: a file shorter than
// 44 bytes or a failed read leaves *trailer all zeros, so its magic does not match.
void ReadTrailer(std::FILE* file, ArchiveTrailer* trailer);

// True when the trailer's magic is "ZEMQRA" (a plain, case-sensitive byte comparison).
bool HasTrailerMagic(const ArchiveTrailer& trailer);
