#pragma once

// One size for every path buffer, so that a path that fits one fits them all.

constexpr unsigned PathBufferSize = 260;  // the system's path limit, terminator included
