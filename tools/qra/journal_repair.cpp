#include "tools/qra/journal_repair.h"

#include <cstdio>

#include "tools/qra/commands.h"
#include "tools/qra/system_reason.h"
#include "tools/qra/terminal_text.h"
#include "tools/qra/text_encoding.h"

namespace {

// On Windows the names are the bytes the ANSI calls take; elsewhere qra converts them from the
// archive's code page.
uint32_t NamesCodePage(unsigned codePage) {
#ifdef _WIN32
    (void)codePage;
    return 0;
#else
    return codePage;
#endif
}

std::string JournalShown(const std::string& systemFolder) {
    return EscapedForTerminal(systemFolder + JournalFileName);
}

// Settles the journal found in systemFolder in the code page its names are in.
JournalOutcome RepairInCodePage(uint32_t codePage, const std::string& systemFolder,
                                FileSystem* confined, uint32_t* found) {
    std::string folder = systemFolder;
    const FileSystem* fileSystem = confined;
#ifndef _WIN32
    CodePageDisk disk;
    if (codePage != 0) {
        if (!Utf8ToCodePage(systemFolder, codePage, &folder)) return JournalNotOurs;
        fileSystem = CodePageFileSystem(codePage, confined, &disk);
    }
#endif
    return RepairRunJournal(fileSystem, folder.c_str(), codePage, found);
}

// Says what settling found; true when the run may go on.
bool Report(JournalOutcome outcome, const std::string& systemFolder, bool recovering) {
    const char* nothing = recovering ? "nothing was changed" : "nothing was extracted";
    switch (outcome) {
        case JournalNoneFound:
            if (recovering) {
                std::fprintf(stderr, "qra: no interrupted extraction in '%s'\n",
                             EscapedForTerminal(systemFolder).c_str());
            }
            return true;
        case JournalRolledBack:
            std::fprintf(stderr,
                         "qra: An earlier extraction into this folder was interrupted; its files "
                         "were removed and your files put back.\n");
            return true;
        case JournalCompleted:
            std::fprintf(stderr,
                         "qra: An earlier extraction into this folder was interrupted as it "
                         "ended; its files are complete now.\n");
            return true;
        case JournalInUse:
            std::fprintf(stderr, "qra: another run is extracting into '%s' (it holds '%s'); %s\n",
                         EscapedForTerminal(systemFolder).c_str(),
                         JournalShown(systemFolder).c_str(), nothing);
            return false;
        case JournalNotOurs:
        case JournalOtherCodePage:
            std::fprintf(stderr,
                         "qra: '%s' is no journal this qra can read; it was left alone and %s\n",
                         JournalShown(systemFolder).c_str(), nothing);
            return false;
        default:
            std::fprintf(stderr, "qra: cannot keep the journal '%s': %s; %s\n",
                         JournalShown(systemFolder).c_str(), LastSystemReason().c_str(), nothing);
            return false;
    }
}

}  // namespace

bool BeginToolJournal(const Options& options, const std::string& systemFolder,
                      const std::string& outputDirectory, FileSystem* confined,
                      CodePageDisk* codePageDisk, RunJournal* journal) {
    const uint32_t codePage = NamesCodePage(options.codePage);
    const FileSystem* fileSystem = &codePageDisk->table;
#ifdef _WIN32
    fileSystem = confined;
#endif
    uint32_t found = 0;
    JournalOutcome outcome =
        BeginRunJournal(journal, fileSystem, outputDirectory.c_str(), codePage, &found);
    if (outcome == JournalOtherCodePage) {
        // Settled in its own code page first; this run's names are in the archive's.
        outcome = RepairInCodePage(found, systemFolder, confined, &found);
        if (outcome == JournalNoneFound || outcome == JournalRolledBack ||
            outcome == JournalCompleted) {
            const JournalOutcome begun =
                BeginRunJournal(journal, fileSystem, outputDirectory.c_str(), codePage, &found);
            if (begun != JournalNoneFound) outcome = begun;
        }
    }
    if (outcome == JournalCannotWrite) {
        // A disk that takes no journal (full, read-only) takes no files either: the run meets
        // that at its first one and says why.
        if (!options.quiet) {
            std::fprintf(stderr, "qra: note: no journal can be kept in '%s' (%s)\n",
                         EscapedForTerminal(systemFolder).c_str(), LastSystemReason().c_str());
        }
        return true;
    }
    return Report(outcome, systemFolder, false) && journal->file != nullptr;
}

int RunRecover(const Options& options) {
    std::string folder = options.directory;
    const char last = folder.empty() ? '\0' : folder.back();
    if (last != '/' && last != '\\') folder += '/';
    FileSystem* confined = OpenConfinedFileSystem(folder.c_str());
    if (confined == nullptr) {
        std::fprintf(stderr, "qra: cannot open the folder '%s': %s\n",
                     EscapedForTerminal(folder).c_str(), LastSystemReason().c_str());
        return ExitFailure;
    }
    if (!confined->directoryExists(confined, folder.c_str())) {
        std::fprintf(stderr, "qra: '%s' is no folder\n", EscapedForTerminal(folder).c_str());
        CloseConfinedFileSystem(confined);
        return ExitFailure;
    }
    // The code page given (1252 unless --codepage), else the journal's own.
    uint32_t found = 0;
    JournalOutcome outcome =
        RepairInCodePage(NamesCodePage(options.codePage), folder, confined, &found);
    if (outcome == JournalOtherCodePage) {
        outcome = RepairInCodePage(found, folder, confined, &found);
    }
    CloseConfinedFileSystem(confined);
    return Report(outcome, folder, true) ? ExitSuccess : ExitFailure;
}
