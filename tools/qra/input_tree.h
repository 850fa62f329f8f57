#pragma once

// Turns the paths given to `qra create` into archive entries: each path under its own name, a
// directory before everything inside it, names in the archive's code page.

#include <string>
#include <vector>

#include "writer/archive_writer.h"

// Fails with a message naming the first path or name that cannot go into an archive (missing,
// unreadable, not representable in the code page, too long, leaving the output folder, or a
// folder that Windows cannot hold under its name). A file whose name Windows reserves for a
// device (aux.c) goes in, with a line on `warnings`: the Windows program asks for another name
// for it, other systems write it as it is.
bool CollectEntries(const std::vector<std::string>& paths, unsigned codePage,
                    std::vector<ArchiveEntry>* entries, std::string* error,
                    std::vector<std::string>* warnings);
