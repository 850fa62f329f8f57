#pragma once

// What a folder holds, to compare "before" and "after": every path below it with its kind, size
// and a digest of its contents.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TreeEntry {
    bool isDirectory = false;
    uint64_t size = 0;   // bytes of a file; 0 for a directory
    std::string digest;  // SHA-1 of a file's bytes, hex; empty for a directory

    bool operator==(const TreeEntry& other) const {
        return isDirectory == other.isDirectory && size == other.size && digest == other.digest;
    }
    bool operator!=(const TreeEntry& other) const { return !(*this == other); }
};

// Relative paths with '/' between levels; a directory's path ends with '/'.
using TreeSnapshot = std::map<std::string, TreeEntry>;

// Everything below folder (which need not end with a separator); links are not followed. An
// empty snapshot when the folder is missing.
TreeSnapshot SnapshotTree(const std::string& folder);

// The entry a file with these bytes has in a snapshot.
TreeEntry FileEntry(const std::vector<uint8_t>& bytes);
TreeEntry DirectoryEntry();

// One line per path that differs ("+ added", "- removed", "~ changed"); empty when equal.
std::string DescribeDifference(const TreeSnapshot& before, const TreeSnapshot& after);
