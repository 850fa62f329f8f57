// The journal an earlier run left, as arbitrary bytes (the journal's name is open to anyone who
// can write to the folder): its repair through the run's confined disk touches nothing outside
// the output folder, leaves a journal it does not read as it is, and removes every one it
// settles. Most inputs get the journal's header first, so that their records are read.

#include <cstring>

#include "core/file_system.h"
#include "core/run_journal.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_root.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_directory.h"

namespace {

const uint8_t Header[16] = {'Z', 'E', 'M', 'q', 'r', 'a', 'J', 0, 1, 0, 0, 0, 0, 0, 0, 0};

void Make(const std::string& path, const char* text) {
    WriteFileBytes(path, std::vector<uint8_t>(text, text + std::strlen(text)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ScratchRoot& root = ScratchRoot::Get();
    root.ClearOutput();
    const std::string& out = root.output();
    // What records may name: a file of the user's, one of a run's, a copy kept aside, a folder.
    MakeDirectory(out + "d");
    Make(out + "a.txt", "the user's a");
    Make(out + "d/b.txt", "a run's b");
    Make(out + "~ZEMqra0.tmp", "the user's old a");
    std::vector<uint8_t> journal;
    if ((data[0] & 1) == 0) journal.assign(Header, Header + sizeof Header);
    journal.insert(journal.end(), data + 1, data + size);
    const std::string journalPath = out + JournalFileName;
    WriteFileBytes(journalPath, journal);

    FileSystem* disk = OpenConfinedFileSystem(out.c_str());
    Require(disk != nullptr, "the output folder cannot be opened");
    uint32_t codePage = 0;
    const JournalOutcome outcome = RepairRunJournal(disk, out.c_str(), 0, &codePage);
    CloseConfinedFileSystem(disk);

    root.RequireOutsideUnchanged();
    const bool settled =
        outcome == JournalNoneFound || outcome == JournalRolledBack || outcome == JournalCompleted;
    const std::vector<uint8_t> left = ReadFileBytes(journalPath);
    if (settled) {
        Require(left.empty(), "a journal settled is still there");
    } else {
        Require(left == journal, "a journal not read was changed",
                [&] { return "outcome " + std::to_string(outcome); });
    }
    return 0;
}
