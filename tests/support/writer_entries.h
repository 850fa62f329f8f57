#pragma once

// Entries of archives the tests make through the product's writer: a folder, and a file of text.

#include <string>

#include "writer/archive_writer.h"

ArchiveEntry FolderEntry(const std::string& name);
ArchiveEntry TextFileEntry(const std::string& name, const std::string& text);
