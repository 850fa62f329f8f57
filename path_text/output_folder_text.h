#pragma once

// The output folder's text: the program's own folder as the default, and the separator every
// folder ends with before the archive's names are joined to it. Portable; the Windows layer
// passes its code page's lead bytes in.

#include <cstddef>

#include "path_text/code_page_walk.h"

// Writes the folder part of `path` (up to and including its last '\' that is a character of
// its own) into `folder`, a buffer of `capacity` bytes. Returns false, with `folder` empty,
// when `path` has no such backslash or the folder part and its terminator do not fit: a folder
// cut short would be some other folder.
bool FolderOfPath(const char* path, char* folder, std::size_t capacity,
                  LeadBytePredicate isLeadByte);

// Makes `folder` (a terminated text in a buffer of `capacity` bytes) end with a '\' that is a
// character of its own, so that a name joined to it lands inside: a last trail byte 0x5C does
// not count. An empty folder stays empty. Returns false, with `folder` unchanged, when the
// backslash and the terminator do not fit, or when the folder ends with a lead byte whose
// trail is missing (the backslash would become that trail).
bool EndWithBackslash(char* folder, std::size_t capacity, LeadBytePredicate isLeadByte);
