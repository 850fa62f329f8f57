#pragma once

// Loading system DLLs without letting a file planted beside the executable take their place:
// a downloaded archive sits in a folder the attacker may share (the Downloads folder).

#include <windows.h>

// Where the system offers it (SetDefaultDllDirectories, looked up at run time: Windows 95 to
// Vista and Windows 7 without its update KB2533623 do not have it), limits the DLL search of
// this process to the system directory. Call first, before any other thread starts.
void RestrictDllSearchToSystemDirectory();

// Loads `name` by its full path in the system directory; the libraries it needs in turn are
// looked for in the system directory first, not beside the executable, also where the search
// cannot be limited. Returns null when that fails.
HMODULE LoadSystemLibrary(const char* name);

// For a library that the manifest redirects to the system's side-by-side store (comctl32.dll:
// version 6, the visual styles), which a full path would bypass. Loaded by its bare name where
// that cannot reach the executable's folder: the search is limited, or the activation context
// redirects the name into the store; otherwise (Windows 95 to 2000) as LoadSystemLibrary.
HMODULE LoadSideBySideSystemLibrary(const char* name);
