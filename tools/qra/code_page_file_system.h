#pragma once

// Outside Windows, archive names are code-page bytes but file names are UTF-8: this table
// converts every path (output folder included, which the caller gives in the code page too)
// before handing it to the table behind it. On Windows it is that table itself: the ANSI calls
// take code-page paths as they are.

#include <string>

#include "core/file_system.h"

struct CodePageDisk {
    FileSystem table;  // its context is this record
    const FileSystem* inner;
    unsigned codePage;  // the paths' and names' code page
};

// The table for paths in `codePage`, in front of `inner` (the platform's, or a run's confined
// disk), kept in *disk, which must outlive its use.
const FileSystem* CodePageFileSystem(unsigned codePage, const FileSystem* inner,
                                     CodePageDisk* disk);

// A path in `codePage` as the system names it (UTF-8 outside Windows).
std::string SystemPath(unsigned codePage, const char* codePagePath);
