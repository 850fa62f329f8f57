#pragma once

// Outside Windows, archive names are code-page bytes but file names are UTF-8: this table
// converts every path (output folder included, which the caller gives in the code page too)
// before handing it to the platform's own table. On Windows it is the platform's table: the
// ANSI calls take code-page paths as they are.

#include <string>

#include "core/file_system.h"

// The table for paths in `codePage`. The code page is process-wide: the last call decides.
const FileSystem* CodePageFileSystem(unsigned codePage);

// A path in the code page as the system names it (UTF-8 outside Windows).
std::string SystemPath(const char* codePagePath);
