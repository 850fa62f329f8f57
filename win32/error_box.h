#pragma once

// The look of every message box of a run: the error icon, and brought to the foreground, so
// that a box owned by a dialog in the background is not missed.

#include <windows.h>

constexpr UINT ErrorBoxFlags = MB_ICONERROR | MB_SETFOREGROUND;

// The caption of the boxes that speak for the program as a whole, not for one file.
constexpr char ProgramCaption[] = "ZEMqra";
