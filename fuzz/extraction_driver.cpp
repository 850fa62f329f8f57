#include "fuzz/extraction_driver.h"

#include <cstring>

#include "fuzz/fuzz_check.h"
#include "fuzz/injection_guard.h"
#include "fuzz/payload_model.h"
#include "fuzz/scratch_root.h"

namespace {

bool Inside(const std::string& folder, const char* path) {
    return std::strncmp(path, folder.c_str(), folder.size()) == 0;
}

}  // namespace

Status HandleFuzzEvent(const StatusEvent* event, void* context) {
    FuzzRun* run = static_cast<FuzzRun*>(context);
    ++run->events;
    switch (event->kind) {
        case EventItem:
            Require(Inside(*run->outputDirectory, event->item.path),
                    "an item outside the output folder", [&] { return event->item.path; });
            break;
        case EventCollision: {
            const char* proposed = event->collision.proposedPath;
            Require(Inside(*run->outputDirectory, proposed),
                    "a collision outside the output folder", [&] { return proposed; });
            std::snprintf(event->collision.chosenPath, PathBufferSize, "%s", proposed);
            const bool exists = run->fileSystem->pathExists(proposed);
            if (exists && run->collision == CollisionAnswer::Refuse) return ErrorUserAbort;
            if (exists && run->collision == CollisionAnswer::MoveAside &&
                MoveAsideExistingFile(run->created, proposed, run->fileSystem) != StatusOk) {
                return ErrorUserAbort;
            }
            if (run->events == run->cancelAtEvent) break;
            run->acceptedCollisions.push_back(proposed);
            break;
        }
        case EventError:
            ++run->errors;
            run->lastErrorCode = event->error.code;
            Require(event->error.subject != nullptr, "an error without a subject");
            run->lastErrorSubject = event->error.subject;
            return 0;  // ignored by the producer whatever it is
        default:
            break;
    }
    if (run->events != run->cancelAtEvent) return 0;
    run->cancelled = true;
    return ErrorUserAbort;
}

void FinishFuzzRun(Status status, const FuzzRun& run, const PayloadModel* expected) {
    const ScratchRoot& scratch = ScratchRoot::Get();
    TallyInjection(InjectedFault::Cancel, run.cancelAtEvent != 0, run.cancelled);
    if (status != StatusOk) {
        const bool stoppedByAnAnswer = status == ErrorUserAbort && run.errors == 0;
        Require(stoppedByAnAnswer || (run.errors == 1 && run.lastErrorCode == status),
                "a failed run without exactly one error naming its status", [&] {
                    return std::to_string(status) + ", " + std::to_string(run.errors) + " errors";
                });
        RollBackCreatedItems(run.created);
        scratch.RequireOutputEmpty("a failed run left something in the output folder");
    } else {
        Require(run.errors == 0, "a successful run reported an error");
        DropCreatedItems(run.created);
        if (expected != nullptr) {
            Require(expected->complete && expected->writable,
                    "a run succeeded that could not have");
            Require(!expected->writeRefused, "a run succeeded although a file did not fit",
                    [&] { return expected->refusedName; });
            const TreeSnapshot tree = scratch.OutputTree();
            Require(tree == expected->tree, "the output differs from the payload's records",
                    [&] { return DescribeDifference(expected->tree, tree); });
        }
    }
    scratch.RequireOutsideUnchanged();
    scratch.ClearOutput();
}
