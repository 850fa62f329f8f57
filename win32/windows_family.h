#pragma once

// Which family of Windows the program runs on: the NT family (NT 4 to today), where the
// windows are Unicode and files have streams, or Windows 95, 98 and Me, whose windows take
// code-page text (converted through the Unicode layer where one is installed). Asked of the
// system each time (GetVersionExA): a remembered answer in a local static would bring the C++
// runtime's guarded initialisation, and with it its exception handling, into the program.

#include <windows.h>

// The NT family. False when the system gives no answer.
bool IsWindowsNt();

// Windows 95, 98 or Me. False when the system gives no answer.
bool IsWindows9x();

// Windows 95 itself (the family's minor version 0), whose rich edit control the passphrase
// dialog does without.
bool IsWindows95();
