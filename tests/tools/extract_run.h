#pragma once

// One `qra extract` run in-process, for the suites of its name rules: an archive of entries
// made through the writer, a passphrase file readable by its owner alone, an empty "out".

#include <string>
#include <vector>

#include "tests/support/temp_directory.h"
#include "tools/qra/options.h"
#include "writer/archive_writer.h"

// Writes the archive of entries under `passphrase` into `temp` and returns the options of an
// extract of it into temp/out (made empty), without -q.
Options PrepareExtract(const TempDirectory& temp, const std::vector<ArchiveEntry>& entries,
                       const std::string& passphrase);
