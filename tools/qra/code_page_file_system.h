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
};

// The table for paths in `codePage`, in front of `inner` (the platform's, or a run's confined
// disk), kept in *disk, which must outlive its use. The code page is process-wide, for
// SystemPath too: the last call decides.
const FileSystem* CodePageFileSystem(unsigned codePage, const FileSystem* inner,
                                     CodePageDisk* disk);

// A path in the code page as the system names it (UTF-8 outside Windows).
std::string SystemPath(const char* codePagePath);
