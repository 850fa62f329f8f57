#pragma once

// The two progress lines for the item being written, built from its output path. Portable:
// the dialog only puts the results into its static texts.

#include "path_text/code_page_walk.h"

constexpr unsigned CurrentItemBufferSize = 1000;

struct CurrentItemLines {
    char itemLine[CurrentItemBufferSize];    // the text after the last backslash
    char folderLine[CurrentItemBufferSize];  // format applied to the last directory component
};

// Splits path at its last backslash: the item line is what follows it (the whole path when
// there is none, empty when the path ends in one). The folder name is the component before
// that backslash, or the whole directory part when it has no backslash of its own ("C:" for
// C:\a.txt); the folder line is format applied to it, the name passed as the first and second
// argument, so "To '%s'" gives To 'docs'. A path without a backslash has an empty folder line.
// A path or folder line longer than a buffer is cut off after a whole character; both lines
// are always terminated. Backslashes are found character by character of the code page whose
// lead bytes isLeadByte gives, so a two-byte character ending in 0x5C stays whole. `format` is
// the program's own text, never a name.
void BuildCurrentItemLines(const char* format, const char* path, CurrentItemLines* lines,
                           LeadBytePredicate isLeadByte = NoLeadBytes);
