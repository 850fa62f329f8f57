#pragma once

// Paths the Save-As dialog must not end on: a file named after a device (aux.c, con.h) opens
// the device on Windows, so the dialog asks again, starting from a name that can be used.

#include <windows.h>

struct FileSystem;

// True when the path's own name, as `fileSystem` sees it, is one Windows opens a device for, or
// the path is not valid text in its code page.
bool PathNamesDevice(const FileSystem* fileSystem, const char* path);

// Puts '_' after the device's part of the path's own name ("aux.c" becomes "aux_.c") in place
// (260 characters); a path with no room for it is left as it is. The dialog cannot start from
// a device's path: the system takes it for the device and opens the dialog in another folder
// with no name.
void SuggestUsableName(char* path);
