#pragma once

// Archives of the end-to-end cases, made by `qra create` (the tool's own code, in-process),
// and damaged on purpose.

#include <string>
#include <vector>

#include "tests/support/writer_entries.h"  // the entries CreateArchiveOfEntries takes
#include "writer/archive_writer.h"

// The UTF-8 passphrase of the sample archives and the same text as the field receives it.
extern const char SamplePassphrase[];
extern const char16_t SamplePassphraseUnits[];

enum class Layout { SelfContained, Decoder };

struct ArchiveFiles {
    std::string executable;  // what the user runs
    std::string dataFile;    // the decoder's data file; empty for a self-contained archive
};

struct ArchivePlan {
    std::string stub;        // the program that opens the archive
    std::string outputStem;  // folder and name: NAME.qra.exe or NAME.decoder.qra.exe
    Layout layout = Layout::SelfContained;
    std::vector<std::string> paths;  // packed each under its own name, in this order
    std::string passphrase = SamplePassphrase;
    int level = 9;
};

// Runs `qra create` on plan; fails the case (and returns empty paths) when it cannot.
ArchiveFiles CreateArchive(const ArchivePlan& plan);

// A self-contained archive NAME.qra.exe of entries exactly as given (stored names in any code
// page, names qra create would not take from a disk), with the sample passphrase; fails the
// case (and returns empty paths) when it cannot.
ArchiveFiles CreateArchiveOfEntries(const std::string& stub,
                                    const std::vector<ArchiveEntry>& entries,
                                    const std::string& outputStem);

// Inverts 16 bytes of the archive data at `fraction` (0 to 1) of its length: they no longer
// decrypt to what was written, and the zlib stream fails at the latest at its check value.
void DamageArchiveData(const std::string& archiveFile, double fraction);
