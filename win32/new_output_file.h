#pragma once

// New output files on Windows, for the disk tables of win32/.

#include <windows.h>

#include "core/file_system.h"

// Creates a new file for buffered binary writing, never one that is there (a link neither: its
// target is not opened); null on failure. *pin, a handle to the file without FILE_SHARE_DELETE,
// keeps anything from renaming or deleting the file for as long as the caller leaves it open.
OutputFile* CreateNewOutputFile(const char* path, HANDLE* pin);
