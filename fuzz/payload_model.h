#pragma once

// An independent reading of a payload (records back to back: 8-byte little-endian size, name,
// zero, content; all-ones size for a directory): the tree a successful extraction of it must
// leave in a fresh output folder on a POSIX disk.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/tree_snapshot.h"

struct PayloadModel {
    TreeSnapshot tree;     // relative paths as SnapshotTree gives them
    bool complete = true;  // false: the payload ends inside a record
    // false: a record that no successful run can have written (a file whose folder is missing
    // or is a file, a file over a folder, a name that is no plain path below the folder)
    bool writable = true;
    // The file record whose content does not fit on a disk with room for `diskRoom` bytes,
    // found only when every record before it can be written: a run that gets as far as its
    // collision answer must fail there, with ErrorCannotCreateFile and its path.
    bool writeRefused = false;
    std::string refusedName;      // as written (leading separators dropped), below the folder
    unsigned sameNameBefore = 0;  // earlier file records of exactly this name
};

constexpr uint64_t NoDiskLimit = ~static_cast<uint64_t>(0);

// The tree of `payload` when every record is written in order, each file under its own name
// (a later file of the same name replaces the earlier one). Separators are '\\' and '/';
// empty and "." levels are dropped; a directory record for a folder whose parent is missing,
// or where a file is, fails the run. Content is counted against `diskRoom` in the order it is
// written, the part of a file the payload cuts short included. A file that is there already is
// never opened again: with `replaces` false (nobody moves it aside) a second file of the same
// name fails the run.
PayloadModel ModelPayload(const uint8_t* payload, std::size_t size, uint64_t diskRoom = NoDiskLimit,
                          bool replaces = true);
