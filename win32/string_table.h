#pragma once

// The size, in characters with the terminator, of the buffers string-table entries are loaded
// into. Two kinds of entry keep buffers of their own: the captions and messages of finding the
// archive (100 characters, LocateArchive) and the Save-As dialog's file-type filter (500).

constexpr int StringTableBufferSize = 256;
