#pragma once

// Which record names may be written under the output directory. The rules look at the name as
// the file system will see it: the stored code-page bytes converted by the platform (UTF-8 text
// after the conversion, or the bytes as they are where the system takes bytes). A byte that
// looks like a separator or a dot in the stored name may be part of another character, and a
// converted character may be one that the stored bytes did not show.
//
// A name leaves the output directory, and is always refused, when it has
// - a ".." component (levels are separated by '\\' or '/'), or one of dots and spaces alone
//   with two dots or more ("...", ".. "): Windows 95, 98 and Me read three dots as two levels
//   up, and Windows drops trailing dots and spaces;
// - a rooted start ('\\' or '/'): the writer drops a name's leading separators first
//   (DropLeadingSeparators), so only a name of separators alone still has one;
// - any ':' (a drive "C:", or an alternate data stream "file:stream").
// A component names a Windows device when it is CON, PRN, AUX, NUL, CLOCK$, CONIN$, CONOUT$,
// COM0-COM9 or LPT0-LPT9 (also with the superscript digits U+00B9, U+00B2 and U+00B3), in any
// case, with or without an extension, with trailing dots and spaces. Whether that matters is the
// platform's rule: on Windows such a name opens the device, elsewhere it is a file like any
// other.

#include <cstddef>

// True when the name (UTF-8 or bytes, as the file system sees it) could reach anything outside
// the output directory.
bool LeavesOutputDirectory(const char* name);

// True when a component before the last one names a Windows device (a folder Windows cannot
// hold).
bool FolderNamesDevice(const char* name);

// True when the last component names a Windows device (a file Windows cannot create under that
// name; another name in the same folder can be).
bool LastComponentNamesDevice(const char* name);

// Neither leaves the output directory nor names a device anywhere: a name every system holds.
bool IsSafeRecordName(const char* name);

// Drops the separators ('\\' or '/') a stored name begins with, in place, as tar does: joined
// to the output directory, "\\lead.txt" names a file inside it. Returns whether any were
// dropped. A name of separators alone is left as it is (and refused as rooted). The stored
// bytes are looked at: a name's first byte is a character of its own in every code page, and
// so is each separator after it.
bool DropLeadingSeparators(char* name);
