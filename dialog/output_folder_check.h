#pragma once

// Whether the folder typed into the passphrase dialog can take the output: it exists, or it
// can be made once the passphrase has been accepted (the run makes it, core/output_folder.h).

#include <cstddef>

// True for an existing directory, and for a missing one whose deepest existing level is a
// directory and whose missing levels have names a folder can be given. False for an empty
// path, no such drive or share, a file in the way.
bool CanBeOutputFolder(const char* path);

// The character step of the system's ANSI code page, for the functions of core/output_folder.h.
std::size_t AnsiCharacterLength(const char* at);
