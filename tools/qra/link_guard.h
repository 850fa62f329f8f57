#pragma once

// Symbolic links already in the output folder are never followed: a link named like an item
// of the archive could send its content anywhere (a dangling one would create its target).

#include <cstddef>
#include <string>

// The first level of `codePagePath` past its first `prefixLength` characters (the output
// folder, which the user chose, links and all) that is a symbolic link, as the system names
// it; empty when there is none.
std::string SymbolicLinkOnPath(unsigned codePage, const char* codePagePath,
                               std::size_t prefixLength);
