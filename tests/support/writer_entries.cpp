/*
 * Builds archive entries in memory: the name goes in unchanged, separators included, and text
 * becomes content byte for byte.
 */
#include "tests/support/writer_entries.h"

ArchiveEntry FolderEntry(const std::string& name) {
    ArchiveEntry entry;
    entry.archiveName = name;
    entry.isDirectory = true;
    return entry;
}

ArchiveEntry TextFileEntry(const std::string& name, const std::string& text) {
    ArchiveEntry entry;
    entry.archiveName = name;
    entry.content.assign(text.begin(), text.end());
    return entry;
}
