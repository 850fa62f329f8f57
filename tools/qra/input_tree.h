#pragma once

// Turns the paths given to `qra create` into archive entries: each path under its own name, a
// directory before everything inside it, names in the archive's code page. Links to files and
// folders are followed and stored as what they point to.

#include <string>
#include <vector>

#include "writer/archive_writer.h"

// One pass over the whole input, before anything is written. Every entry that cannot be
// stored goes on `problems` with its reason, and is left out with all below it: a dangling
// link, a FIFO, socket or device, an unreadable file or folder, a link loop (named by the
// link), a name Windows would refuse (its characters <>:"\|?* or 1 to 31, a trailing dot or
// space, a '..', a folder named after a device, a name the code page cannot hold, a path
// over Windows' 260 characters), and the second of two names in one folder that differ only
// in case. A file whose name Windows reserves for a device (aux.c) goes in, with a line on
// `warnings`: the Windows program asks for another name for it. True when nothing was refused.
bool CollectEntries(const std::vector<std::string>& paths, unsigned codePage,
                    std::vector<ArchiveEntry>* entries, std::vector<std::string>* problems,
                    std::vector<std::string>* warnings);
