#pragma once

// Scratch folders and file helpers for tests that touch the disk. On Windows (Wine) the
// folders come from GetTempPathA, so every path stays well below 260 characters.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

// The separator the platform's own paths use: '\\' on Windows, '/' elsewhere.
extern const char NativeSeparator;

// A fresh, empty folder, removed with everything in it when the object goes.
class TempDirectory {
   public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // The folder, ending with NativeSeparator.
    const std::string& path() const { return path_; }
    // path() + relative, with '/' in relative turned into NativeSeparator.
    std::string operator/(const std::string& relative) const;

   private:
    std::string path_;
};

void MakeDirectory(const std::string& path);
bool PathExists(const std::string& path);

// Everything below folder, sorted, as relative paths with '/' between levels and a trailing
// '/' on directories.
std::vector<std::string> ListTree(const std::string& folder);

// The full path of the running test executable.
std::string RunningExecutablePath();
