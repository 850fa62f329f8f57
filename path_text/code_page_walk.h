#pragma once

// Walking a text of a multi-byte ANSI code page one character at a time, as the system's
// CharNextA does: a lead byte and the byte after it are one character (unless that byte is the
// terminator), so a trail byte equal to '\' or '.' (0x5C is one in code page 932) is never
// taken for a separator or a dot. Portable: the caller says which bytes lead.

#include <cstddef>

// True when the byte starts a two-byte character of the code page in use.
using LeadBytePredicate = bool (*)(unsigned char byte);

// The predicate of a single-byte code page: no byte leads.
bool NoLeadBytes(unsigned char byte);

// The character after the one at `text` (two bytes for a lead byte with a trail, else one);
// `text` itself at the terminator.
const char* NextCharacter(const char* text, LeadBytePredicate isLeadByte);

// The start of the last character of `text`; null for an empty text.
const char* LastCharacter(const char* text, LeadBytePredicate isLeadByte);

// The last '\' that is a character of its own; null when there is none.
const char* LastBackslash(const char* text, LeadBytePredicate isLeadByte);

// The text after the last '\' or '/' that is a character of its own; `path` itself when there
// is none.
const char* AfterLastSeparator(const char* path, LeadBytePredicate isLeadByte);

// Shortens `text` by a last lead byte whose trail was cut off, so a text cut to a buffer ends
// with a whole character.
void DropCutCharacter(char* text, LeadBytePredicate isLeadByte);
