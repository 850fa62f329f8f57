#pragma once

// The tests' own case-blind compare of code-page texts, standing in for the system's comparison
// (lstrcmpiA) where the suites and the path-text fuzzer have no Windows to ask: ASCII letters of
// single-byte characters compared without regard to case, the bytes of two-byte characters
// compared as they are.

#include "path_text/code_page_walk.h"

bool SameTextIgnoringAsciiCase(const char* a, const char* b, LeadBytePredicate isLeadByte);
