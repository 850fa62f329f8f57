#pragma once

// The folder `qra extract -C DIR` writes into: made when it is missing, parents included, and
// recorded on the run's created list so that a failed or cancelled run removes it again.

#include <string>

#include "core/created_items.h"
#include "core/file_system.h"

// `folder` is in the archive's code page and ends with a separator. Each missing level is
// created through `fileSystem` and recorded, the outermost first, so rollback (newest first)
// removes the innermost first. False with *error set when a level is not a folder or cannot be
// created; what was created before stays on the list for the caller to roll back.
bool PrepareOutputDirectory(const std::string& folder, unsigned codePage,
                            const FileSystem* fileSystem, CreatedItemList* created,
                            std::string* error);
