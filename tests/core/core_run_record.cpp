#include "tests/core/core_run_record.h"

#include <cstdio>
#include <cstring>

#include "core/archive_location.h"
#include "core/created_items.h"
#include "core/extraction_run.h"
#include "crypto/key_derivation.h"

namespace {

struct RunContext {
    const CoreRunSettings* settings;
    CoreRunRecord* run;
};

Status Answer(const StatusEvent* event, RunContext* context) {
    const CoreRunSettings& settings = *context->settings;
    if (event->kind != EventCollision) return 0;
    const char* proposed = event->collision.proposedPath;
    std::snprintf(event->collision.chosenPath, PathBufferSize, "%s", proposed);
    const FileSystem* fileSystem = event->collision.fileSystem;
    if (!fileSystem->pathExists(fileSystem, proposed)) return 0;
    if (!settings.overwrite) return ErrorUserAbort;  // the user keeps the file: nothing is written
    const Status moved = MoveAsideExistingFile(event->collision.createdItems, proposed, fileSystem);
    return moved == StatusOk ? 0 : ErrorUserAbort;  // "cannot replace", shown by the handler
}

Status Handle(const StatusEvent* event, void* opaque) {
    RunContext* context = static_cast<RunContext*>(opaque);
    CoreRunRecord& run = *context->run;
    ++run.events;
    if (event->kind == EventError) {
        run.errorCodes.push_back(event->error.code);
        run.errorSubjects.push_back(event->error.subject);
        return 0;
    }
    Status answer = 0;
    if (context->settings->interrupt) answer = context->settings->interrupt(*event, run.events);
    if (answer == 0) answer = Answer(event, context);
    if (answer != 0 && run.handlerAnswer == 0) run.handlerAnswer = answer;
    return answer;
}

}  // namespace

CoreRunRecord RunLikeTheProgram(const CoreRunSettings& settings) {
    CoreRunRecord run;
    ArchiveTrailer trailer;
    char archivePath[PathBufferSize];
    ArchiveLocationFailure failure;
    if (!FindArchive(settings.archivePath.c_str(), &trailer, archivePath, &failure)) {
        run.outcome = RunOutcome::NotLocated;
        run.locationError = failure.error;
        return run;
    }
    Cast5Context* key = nullptr;
    if (!CheckPassphrase(settings.passphrase.c_str(), &trailer, &key)) {
        run.outcome = RunOutcome::WrongPassphrase;
        return run;
    }
    CreatedItemList created = {};
    RunJournal journal = {};
    if (settings.keepJournal) {
        uint32_t codePage = 0;
        const JournalOutcome begun = BeginRunJournal(
            &journal, settings.fileSystem, settings.outputDirectory.c_str(), 0, &codePage);
        if (journal.file == nullptr) {
            ReleaseKeySchedule(key);
            run.status = ErrorCannotCreateFile;
            run.errorCodes.push_back(begun);
            return run;
        }
        AttachRunJournal(&created, &journal);
    }
    RunContext context{&settings, &run};
    run.status =
        RunExtraction(&trailer, key, &created, archivePath, settings.outputDirectory.c_str(),
                      Handle, &context, settings.fileSystem);
    ReleaseKeySchedule(key);
    SettleCreatedItems(run.status, &created, settings.settleFileSystem);
    run.outcome = run.status != 0 ? RunOutcome::Failed : RunOutcome::Extracted;
    return run;
}

TreeSnapshot Overlay(const TreeSnapshot& before, const TreeSnapshot& source) {
    TreeSnapshot tree = before;
    for (const auto& [path, entry] : source) tree[path] = entry;
    return tree;
}

const char* Describe(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Extracted:
            return "extracted";
        case RunOutcome::NotLocated:
            return "not located";
        case RunOutcome::WrongPassphrase:
            return "wrong passphrase";
        default:
            return "failed";
    }
}

std::string CheckIdenticalOrUntouched(const CoreRunRecord& run, const TreeSnapshot& before,
                                      const TreeSnapshot& extracted, const TreeSnapshot& after) {
    if (run.outcome == RunOutcome::Extracted) {
        if (!run.errorCodes.empty()) return "an extracted run reported an error";
        const std::string difference = DescribeDifference(extracted, after);
        return difference.empty() ? "" : "extracted, but not the archive's tree:\n" + difference;
    }
    std::string problem;
    if (run.outcome == RunOutcome::NotLocated && run.locationError == ArchiveLocationError{}) {
        problem = "refused without a message";
    }
    if (run.outcome == RunOutcome::Failed) {
        const bool oneError = run.errorCodes.size() == 1 && run.errorCodes[0] == run.status;
        const bool handlersOwn = run.errorCodes.empty() && run.handlerAnswer == run.status;
        if (!oneError && !handlersOwn) {
            problem = "failed with status " + std::to_string(run.status) + " and " +
                      std::to_string(run.errorCodes.size()) + " errors";
        }
    }
    const std::string difference = DescribeDifference(before, after);
    if (!difference.empty()) problem += "the output folder changed:\n" + difference;
    return problem;
}
