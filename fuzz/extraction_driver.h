#pragma once

// What the writing fuzz targets share: a handler that answers as a user or the qra tool would,
// a disk whose byte writes can be made to fail, and the checks after a run.

#include <cstdint>
#include <string>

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
};

// The StatusHandler of the targets; context is a FuzzRun.
Status HandleFuzzEvent(const StatusEvent* event, void* context);

// The platform's disk; byte writes fail from the given one (1-based; 0 never) on.
const FileSystem* DiskFailingWritesFrom(unsigned firstFailingWrite);

// After a run that returned status: a failure is rolled back and must leave the output folder
// empty, with one EventError unless the run was stopped by an answer; a success is dropped and
// must leave exactly `expected` (when given). Nothing outside the output folder may change. The
// output folder is emptied for the next input.
void FinishFuzzRun(Status status, const FuzzRun& run, const struct PayloadModel* expected);
