#pragma once

// Keys pressed as a user presses them: through the system's input queue (SendInput), to the
// window that has the focus in the foreground window, as keystrokes from the X server arrive
// under Wine.

#include <windows.h>

#include <initializer_list>

// Brings window (a top-level window of any process) to the foreground and waits until it is
// there; false after the time limit.
bool BringToForeground(HWND window);

// Presses keys together, in order, and releases them in the reverse order: {VK_MENU, VK_F4}
// is Alt+F4, {VK_SHIFT, VK_TAB} Shift+Tab.
void PressKeys(std::initializer_list<WORD> keys);
