#pragma once

// What the writing fuzz targets share: a handler that answers as a user or the qra tool would,
// and the checks after a run. The disk that fails on demand is tests/support/failing_disk.h.

#include <cstdint>
#include <string>
#include <vector>

#include "core/created_items.h"
#include "core/file_system.h"
#include "core/status_event.h"
#include "fuzz/fuzz_inputs.h"

struct FuzzRun {
    CollisionAnswer collision = CollisionAnswer::TakeProposal;
    unsigned cancelAtEvent = 0;
    const std::string* outputDirectory = nullptr;
    CreatedItemList* created = nullptr;
    const FileSystem* fileSystem = nullptr;
    unsigned events = 0;
    unsigned errors = 0;
    Status lastErrorCode = 0;
    std::string lastErrorSubject;
    bool cancelled = false;                       // the cancel was given
    std::vector<std::string> acceptedCollisions;  // proposed paths answered with a go-ahead
    std::string zoneMark;  // the mark every file of a successful run carries; empty: none
};

// The StatusHandler of the targets; context is a FuzzRun.
Status HandleFuzzEvent(const StatusEvent* event, void* context);

// After a run that returned status: a failure is rolled back and must leave the output folder
// empty, with one EventError unless the run was stopped by an answer; a success is dropped and
// must leave exactly `expected` (when given). Nothing outside the output folder may change. The
// output folder is emptied for the next input. Tallies the cancel for the injection guard.
// With a zoneMark, every file a successful run leaves carries it on the failing disk, no folder
// does, and a failed run leaves no mark in the output folder; the disk's marks are cleared.
void FinishFuzzRun(Status status, const FuzzRun& run, const struct PayloadModel* expected);
