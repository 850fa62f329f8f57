#pragma once

// The system's ANSI code page as the text walks of path_text/ take it: its lead bytes, as
// CharNextA steps over them, and its comparison without regard to case.

#include <windows.h>

#include "path_text/clash_naming.h"

inline bool IsAnsiLeadByte(unsigned char value) { return IsDBCSLeadByteEx(CP_ACP, value) != FALSE; }

inline bool SameAnsiTextIgnoringCase(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

inline CodePageText AnsiCodePageText() { return {IsAnsiLeadByte, SameAnsiTextIgnoringCase}; }
