#include "fuzz/fuzz_run.h"

#include <cstring>
#include <map>

#include "fuzz/fuzz_check.h"
#include "fuzz/injection_guard.h"
#include "fuzz/payload_model.h"
#include "fuzz/scratch_root.h"
#include "tests/support/failing_disk.h"

namespace {

bool Inside(const std::string& folder, const char* path) {
    return std::strncmp(path, folder.c_str(), folder.size()) == 0;
}

// The failing disk's marks in the output folder, by path below it.
std::map<std::string, std::string> OutputMarks(const std::string& output) {
    std::map<std::string, std::string> found;
    for (const auto& [path, bytes] : ZoneMarks()) {
        if (path.compare(0, output.size(), output) == 0) found[path.substr(output.size())] = bytes;
    }
    return found;
}

void RequireEveryFileMarked(const TreeSnapshot& tree, const std::string& output,
                            const std::string& mark) {
    std::map<std::string, std::string> expected;
    for (const auto& [path, entry] : tree) {
        if (!entry.isDirectory) expected[path] = mark;
    }
    Require(OutputMarks(output) == expected, "the files of a marked archive are not all marked",
            [&] {
                std::string difference;
                const std::map<std::string, std::string> marks = OutputMarks(output);
                for (const auto& [path, bytes] : marks) {
                    if (expected.count(path) == 0) difference += "+ " + path + "\n";
                }
                for (const auto& [path, bytes] : expected) {
                    if (marks.count(path) == 0) difference += "- " + path + "\n";
                }
                return difference;
            });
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
            const FileSystem* fileSystem = event->collision.fileSystem;
            const bool exists = fileSystem->pathExists(fileSystem, proposed);
            if (exists && run->collision == CollisionAnswer::Refuse) return ErrorUserAbort;
            if (exists && run->collision == CollisionAnswer::MoveAside &&
                MoveAsideExistingFile(event->collision.createdItems, proposed, fileSystem) !=
                    StatusOk) {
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
    } else {
        Require(run.errors == 0, "a successful run reported an error");
    }
    SettleCreatedItems(status, run.created, run.fileSystem);
    if (status != StatusOk) {
        scratch.RequireOutputEmpty("a failed run left something in the output folder");
        Require(OutputMarks(scratch.output()).empty(), "a failed run left a mark behind");
    } else {
        if (!run.zoneMark.empty()) {
            RequireEveryFileMarked(scratch.OutputTree(), scratch.output(), run.zoneMark);
        }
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
    ClearZoneMarks();
}
