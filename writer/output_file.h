#pragma once

// A file the writer makes: written under a fresh temporary name beside the name asked for,
// made by exclusive creation (never an entry that is there already, a link included), and
// renamed over the name asked for when whole; or standard output, for "-".

#include <cstddef>
#include <cstdint>
#include <string>

// The output name that means standard output, as tools take "-".
constexpr char StandardOutputName[] = "-";

// The temporary name tried first: NAME.partial. When an entry of that name is there (the
// user's own, or one planted), NAME.XXXXXXXX.partial with eight random hex digits.
constexpr char PartialFileSuffix[] = ".partial";

struct OutputFile {
    std::string path;           // the name asked for, as messages give it
    std::string temporaryPath;  // the fresh name written; empty for standard output
    int descriptor = -1;
    uint64_t written = 0;           // bytes written so far
    int folder = -1;                // POSIX: the folder both names are in, held until the end
    std::string temporaryInFolder;  // POSIX: the names within `folder`
    std::string finalInFolder;
};

// Makes the temporary file for `path` (or takes standard output). On failure *error names
// `path` and gives the system's reason.
bool OpenOutputFile(const std::string& path, OutputFile* file, std::string* error);

// Writes all of `size` bytes.
bool WriteOutputFile(OutputFile* file, const uint8_t* bytes, std::size_t size, std::string* error);

// Closes the temporary file and renames it to the name asked for, replacing what is there:
// an earlier file, or a link (which is replaced, never followed). On failure the temporary
// file is removed.
bool CommitOutputFile(OutputFile* file, std::string* error);

// Closes and removes the temporary file; the name asked for is left as it was.
void DiscardOutputFile(OutputFile* file);
