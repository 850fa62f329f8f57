#pragma once

// The system's ANSI code page, character by character, for the text walks of path_text/ and
// core/, and its comparison without regard to case. The two steps are kept side by side:
// - IsAnsiLeadByte (IsDBCSLeadByteEx) for a walk that takes a LeadBytePredicate (path_text/:
//   a clash's extension, the output folder's separator, the program's folder, the progress
//   lines);
// - AnsiCharacterLength (CharNextA) for a walk that takes a CharacterStep (core/output_folder.h:
//   the levels of a new output folder).
// They agree on every single- and double-byte code page. Under a UTF-8 ANSI code page they
// differ: IsDBCSLeadByteEx knows no lead bytes there, so a predicate walk goes byte by byte,
// while CharNextA steps over a whole UTF-8 character. Neither cuts at a separator or a dot
// that is not one (no byte of a longer UTF-8 character is '\\' or '.'); a walk that counts or
// judges characters takes the step.

#include <windows.h>

#include <cstddef>

inline bool IsAnsiLeadByte(unsigned char value) { return IsDBCSLeadByteEx(CP_ACP, value) != FALSE; }

inline std::size_t AnsiCharacterLength(const char* at) {
    return static_cast<std::size_t>(CharNextA(at) - at);
}

inline bool SameAnsiTextIgnoringCase(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }
