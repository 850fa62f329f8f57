#pragma once

// Names from an archive on their way to a terminal: control characters (C0, DEL and C1) are
// written as escapes, so a name cannot clear the screen, retitle the window or fake a line.

#include <string>

// "\x1b" for C0 controls and DEL, "\u0085" for C1 controls (U+0080 to U+009F); everything
// else, invalid UTF-8 included, as it is.
std::string EscapedForTerminal(const std::string& utf8);
