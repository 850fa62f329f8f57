#include "driver/journal_start.h"

#include "win32/error_box.h"

namespace {

const char RolledBackText[] =
    "An earlier extraction into this folder was interrupted; its files were removed and your "
    "files put back.";
const char InUseText[] = "Another extraction into this folder is going on.";
const char NotOursText[] =
    "The file ~ZEMqra.jnl in this folder is not this program's; it was "
    "left alone, and nothing was extracted.";

}  // namespace

Status StartProgramJournal(HWND owner, RunJournal* journal, const FileSystem* fileSystem,
                           const char* outputDirectory) {
    // The program's names are the bytes the ANSI calls take: code page 0.
    uint32_t codePage = 0;
    const char* text;
    switch (BeginRunJournal(journal, fileSystem, outputDirectory, 0, &codePage)) {
        case JournalNoneFound:
        case JournalCompleted:  // it had succeeded: nothing to tell
        case JournalCannotWrite:
            // A disk that takes no journal (full, read-only) takes no files either: the run
            // meets that at its first one and says so as ever.
            return StatusOk;
        case JournalRolledBack:
            MessageBoxA(owner, RolledBackText, outputDirectory, ErrorBoxFlags);
            return StatusOk;
        case JournalInUse:
            text = InUseText;
            break;
        default:  // not ours, or another code page's
            text = NotOursText;
            break;
    }
    MessageBoxA(owner, text, outputDirectory, ErrorBoxFlags);
    return ErrorUserAbort;
}
