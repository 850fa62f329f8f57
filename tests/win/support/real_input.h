#pragma once

// Input as a person gives it: key presses and mouse clicks through SendInput, which reach the
// focused window of the foreground thread like the keyboard's and mouse's own, and a message
// loop that handles them on the calling thread.

#include <windows.h>

#include <functional>
#include <vector>

// Presses the keys in order and releases them in reverse: {VK_CONTROL, 'V'} is Ctrl+V,
// {VK_MENU, VK_F4} Alt+F4.
void PressChord(const std::vector<WORD>& keys);

// A right-button click at the centre of window.
void RightClickOn(HWND window);

// Runs the calling thread's message loop (TranslateMessage and DispatchMessage, as a dialog
// does) until condition holds or timeoutMs has passed; returns the condition's last value.
bool PumpMessagesUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);

// Makes window (a top-level window of any process) the foreground window; false when it did
// not become one in time.
bool BringToForeground(HWND window);
