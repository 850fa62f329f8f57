#pragma once

// Windows marks a downloaded file with a Zone.Identifier stream and warns before opening it.
// The archive came from outside, so every file a run creates carries the archive's mark: a
// document or script from it opens with the same warning as the archive did.

#include <cstddef>
#include <cstdint>

#include "core/created_items.h"
#include "core/file_system.h"

// The usual mark is a few dozen bytes; a larger one is not copied.
constexpr std::size_t ZoneMarkCapacity = 4096;

struct ZoneMark {
    std::size_t size;  // 0: nothing to copy
    uint8_t bytes[ZoneMarkCapacity];
};

// The mark of the file that holds the archive data, or when it has none that of the executable
// the user started (a decoder's own file; null or the same path: none). Both came from
// outside, and the data file's mark is the one its contents came with.
ZoneMark ReadArchiveZoneMark(const FileSystem* fileSystem, const char* dataPath,
                             const char* executablePath);

// Gives the file at path, just created and closed by this run, the mark (nothing when its size
// is 0) and notes it on the file's item, so that a rollback removes it. A mark that cannot be
// written whole is removed again; the file stays, and nothing is reported.
void MarkCreatedFile(const FileSystem* fileSystem, const ZoneMark* mark, CreatedItemList* list,
                     const char* path);
