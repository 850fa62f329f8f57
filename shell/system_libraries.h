#pragma once

// Loading system DLLs without letting a file planted beside the executable take their place:
// a downloaded archive sits in a folder the attacker may share (the Downloads folder).

#include <windows.h>

// Where the system offers it (SetDefaultDllDirectories, looked up at run time: old systems do
// not have it), limits the DLL search of this process to the system directory. Call first.
void RestrictDllSearchToSystemDirectory();

// Loads `name` by its full path in the system directory. Returns null when that fails.
HMODULE LoadSystemLibrary(const char* name);
