#pragma once

// Which record names may be written under the output directory. A name is refused when it
// could reach anything outside that directory, or something that is not a file:
// - a ".." component (levels are separated by '\\' or '/'), or one of dots and spaces alone
//   with two dots or more ("...", ".. "): Windows 95, 98 and Me read three dots as two levels
//   up, and Windows drops trailing dots and spaces;
// - a rooted name (starting with '\\' or '/');
// - any ':' (a drive "C:", or an alternate data stream "file:stream");
// - a component naming a Windows device: CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 (also with
//   the superscript digits 1-3 of the ANSI code page), CONIN$, CONOUT$; in any case, with or
//   without an extension, with trailing dots and spaces.
// The rules are the same on every platform, so an archive behaves alike everywhere.

// True when the name may be written.
bool IsSafeRecordName(const char* name);
