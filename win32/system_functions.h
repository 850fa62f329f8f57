#pragma once

// The functions the program takes from system libraries that are no known DLL on every system
// it runs on. They are looked up at run time, after the DLL search is restricted, so that the
// executable's import table names only libraries that cannot be planted beside it: a copy of
// comctl32, comdlg32 or shell32 (or of a library those load in turn) dropped into the
// Downloads folder must never run.

#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <shlobj.h>

using InitCommonControlsFunction = void(WINAPI*)();
using GetSaveFileNameAFunction = BOOL(WINAPI*)(OPENFILENAMEA*);
using SHGetMallocFunction = HRESULT(WINAPI*)(IMalloc**);
using SHBrowseForFolderAFunction = LPITEMIDLIST(WINAPI*)(BROWSEINFOA*);
using SHGetPathFromIDListAFunction = BOOL(WINAPI*)(LPCITEMIDLIST, LPSTR);

// Each entry is null when its library or the function is missing; the feature that needs it
// then does not happen (no progress bar class, no Save-As dialog, no folder browser).
struct SystemFunctions {
    InitCommonControlsFunction initCommonControls;      // comctl32.dll
    GetSaveFileNameAFunction getSaveFileNameA;          // comdlg32.dll
    SHGetMallocFunction shGetMalloc;                    // shell32.dll
    SHBrowseForFolderAFunction shBrowseForFolderA;      // shell32.dll
    SHGetPathFromIDListAFunction shGetPathFromIDListA;  // shell32.dll
};

// Loads the libraries and looks the functions up; later calls do nothing. Call it in WinMain
// after RestrictDllSearchToSystemDirectory and before any other thread starts. The libraries
// stay loaded.
void LoadSystemFunctions();

// The functions found; every entry is null before LoadSystemFunctions.
const SystemFunctions& GetSystemFunctions();
