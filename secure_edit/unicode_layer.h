#pragma once

// The process-wide source of MultiByteToWideChar for AnsiToUtf16: on Windows 95, 98 and Me the
// Microsoft Layer for Unicode when the folder named by HKEY_LOCAL_MACHINE
// "Software\ZEM Corporation\ZEM" value "InstallPath" holds "unicows.dll", else "Kernel32.dll".
// Not synchronised: its one user is the passphrase field's thread.

#include <windows.h>

using MultiByteToWideCharEntry = int(WINAPI*)(UINT codePage, DWORD flags, LPCSTR source,
                                              int sourceBytes, LPWSTR destination,
                                              int destinationUnits);

// Loads the library and looks up "MultiByteToWideChar" and "WideCharToMultiByte". The layer
// counts as loaded only when both are found; then the library stays loaded for the rest of the
// process. Otherwise it is released and the layer stays unloaded, so a later call tries again.
// Every failure on the registry path falls back to "Kernel32.dll"; nothing is reported.
void LoadUnicodeLayer();

bool IsUnicodeLayerLoaded();

// The loaded layer's MultiByteToWideChar, or null while the layer is not loaded.
MultiByteToWideCharEntry UnicodeLayerMultiByteToWideChar();
