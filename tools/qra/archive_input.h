#pragma once

// The archive qra reads must be a regular file: a FIFO would block the run for ever and a
// device would be read without end. A decoder's data file is checked too.

#include <string>

// The data file a decoder reads: the path with its first ".decoder.qra.exe" (in any case) made
// ".qra.exe" and what follows dropped, as the Windows program does; empty for other names.
std::string DecoderDataPath(const std::string& path);

// False with *error set when `path`, or the data file it reads, is there but is not a regular
// file. A missing file is left for the reader to report.
bool ArchiveInputIsRegular(const std::string& path, std::string* error);
