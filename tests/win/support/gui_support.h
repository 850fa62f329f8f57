#pragma once

// Helpers of the Windows GUI suites: the system's rich edit library, waiting with a limit, and
// finding the windows of one thread (other test processes share the desktop).

#include <windows.h>

#include <functional>
#include <string>

// Loads RichEd20.dll by its full path in the system directory; false when it cannot.
bool LoadRichEditLibrary();

// Registers a window class of this module that only paints its background (the parent of the
// controls under test); registering it again does nothing.
void RegisterPlainWindowClass(const char* name, HBRUSH background);

// Polls condition every 5 ms until it holds or timeoutMs has passed; returns its last value.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

// The first visible top-level window of thread with the given caption (any caption when null)
// and window class (any class when null).
HWND FindThreadWindow(DWORD threadId, const char* caption, const char* className = nullptr);

std::string WindowText(HWND window);
std::string ClassName(HWND window);

// Platform identifier and minor version as GetVersionExA reports them.
DWORD PlatformId();
DWORD MinorVersion();

// Sets or clears the toggle bit (Caps Lock) or down bit (Shift) in the calling thread's
// keyboard state, as GetKeyState then reports it.
void SetKeyToggled(int virtualKey, bool toggled);
void SetKeyDown(int virtualKey, bool down);
