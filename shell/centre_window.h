#pragma once

#include <windows.h>

// Moves a window, keeping its size and Z order, so that it sits in the middle of the primary
// screen: x = (screen width + left - right) / 2, y likewise, truncating toward zero. A window
// larger than the screen gets a negative position and overhangs both edges equally.
void CentreWindowOnScreen(HWND window);
