#pragma once

// The extension rule of a name clash: a name typed in the Save-As dialog without the
// proposal's extension gets it back. Portable; the Windows layer passes its code page in.

#include <cstddef>

#include "path_text/code_page_walk.h"

// How texts of the code page in use are walked and compared.
struct CodePageText {
    LeadBytePredicate isLeadByte;
    // Equal without regard to case (the system's comparison on Windows).
    bool (*sameIgnoringCase)(const char* a, const char* b);
};

// The text after the last '.' of the file's own name (what follows the last separator), so a
// dot in a folder's name never counts; null when that name has no dot. Points into `path`.
const char* ExtensionOf(const char* path, LeadBytePredicate isLeadByte);

enum class ExtensionOutcome {
    Kept,      // the path has the extension already, or there is none to give: unchanged
    Appended,  // "." (unless the path ends with one) and the extension were appended
    TooLong,   // the extended path would not fit `capacity` bytes: unchanged
};

// Gives `extension` back to a chosen path that lacks it: when `extension` is not empty and the
// path's own extension is missing or differs (compared by text.sameIgnoringCase), appends "."
// unless the path's last character is one, then the extension. `path` holds a terminated text
// in a buffer of `capacity` bytes; the length is measured first, and nothing is written
// unless the whole result and its terminator fit. Since the extension is the text after a dot
// of a file's own name, it holds no separator: the result stays in the chosen folder.
ExtensionOutcome KeepExtension(char* path, std::size_t capacity, const char* extension,
                               const CodePageText& text);
