#pragma once

// The one module whose resources the program loads: dialogs 1020, 103 and 104, the string
// table, icon 103. WinMain stores its instance before anything else.

#include <windows.h>

void SetModuleInstance(HINSTANCE instance);

// The stored instance; until one is stored (or after null was stored), the executable's own
// module, so tests and tools that have no WinMain find the resources linked into them.
HINSTANCE GetModuleInstance();
