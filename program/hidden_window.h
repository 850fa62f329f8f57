#pragma once

#include <windows.h>

constexpr char HiddenWindowClass[] = "ZEMqra_Hidden_Window";

// Registers the class and creates the invisible top-level window that owns the progress
// dialog; it centres itself while it is created. Null when it cannot be created (the run then
// has no owner).
HWND CreateHiddenOwnerWindow(HINSTANCE instance);
