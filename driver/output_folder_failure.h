#pragma once

// The message of an output folder that cannot be made, with the system's reason, captioned
// with the program's name: "Could not create the output folder C:\out\new: Access is denied."

#include <windows.h>

// level: the folder that could not be made; reason: the system's error code for it.
void ShowOutputFolderFailure(HWND owner, const char* level, DWORD reason);
