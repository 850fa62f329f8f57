#pragma once

// One run as the program makes it, through the core: locate the archive, check the passphrase,
// extract with a handler that answers as the user would, then roll back or drop. The handler
// copies each proposed path; an existing file is moved aside (the user agreed to replace it)
// or refused; every other answer can be set by the test.

#include <functional>
#include <string>
#include <vector>

#include "core/archive_location.h"
#include "core/file_system.h"
#include "core/status_event.h"
#include "tests/support/tree_snapshot.h"

struct CoreRunSettings {
    std::string archivePath;
    std::string outputDirectory;  // ends with the native separator
    std::string passphrase;
    bool overwrite = false;  // replace existing files (moved aside), else refuse them
    // Asked before the run's own answer to every event but EventError; a non-zero answer is
    // given instead (a cancel, say).
    std::function<Status(const StatusEvent&, int eventNumber)> interrupt;
    const FileSystem* fileSystem = &PlatformFileSystem;
    // Where the run is settled (rolled back or dropped): the real disk unless the test says,
    // so that what failed during the run need not fail now.
    const FileSystem* settleFileSystem = &PlatformFileSystem;
    // Keep the run's journal (core/run_journal.h) through fileSystem, as the program does.
    bool keepJournal = false;
};

enum class RunOutcome {
    Extracted,        // status 0: the created items stay
    NotLocated,       // FindArchive refused the file: a message, nothing else happened
    WrongPassphrase,  // CheckPassphrase refused: the dialog would ask again
    Failed,           // the extraction stopped and was rolled back
};

// What one run did: its outcome and every error event, for the checks afterwards.
struct CoreRunRecord {
    RunOutcome outcome = RunOutcome::Failed;
    ArchiveLocationError locationError{};  // NotLocated: why
    Status status = 0;                     // Failed: the run's status
    std::vector<Status> errorCodes;        // every EventError, in order
    std::vector<std::string> errorSubjects;
    Status handlerAnswer = 0;  // the non-zero answer the handler itself gave, if any
    int events = 0;            // events received
};

CoreRunRecord RunLikeTheProgram(const CoreRunSettings& settings);

// "Identical tree, or a clear error and the output folder as before": an extracted run left
// `extracted`; any other outcome is a clear refusal or error (a location message, a wrong
// passphrase, one EventError naming the status, or the handler's own answer) and left
// `before`. Returns a description of what is wrong, empty when all is well.
std::string CheckIdenticalOrUntouched(const CoreRunRecord& run, const TreeSnapshot& before,
                                      const TreeSnapshot& extracted, const TreeSnapshot& after);

// `before` with every entry of `source` put in place (files replaced, folders merged).
TreeSnapshot Overlay(const TreeSnapshot& before, const TreeSnapshot& source);

const char* Describe(RunOutcome outcome);
