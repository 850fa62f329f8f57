#pragma once

// The platform's disk with calls that fail on demand: the one failing disk of the tests and
// the fuzz targets. A plan says which calls fail; the counts say what was asked and what was
// made to fail, so a table of faults can show that its faults fired. One plan at a time: the
// table's functions carry no context.

#include <cstdint>

#include "core/file_system.h"

// Kinds of calls, as bits of a mask. The queries (pathExists, directoryExists) never fail.
enum DiskCall : unsigned {
    DiskCreateDirectory = 1u << 0,
    DiskRemoveDirectory = 1u << 1,
    DiskOpenFile = 1u << 2,
    DiskWriteFile = 1u << 3,
    DiskCloseFile = 1u << 4,
    DiskDeleteFile = 1u << 5,
    DiskRenameFile = 1u << 6,
};
// The calls by which an extraction goes forward; the ones left out are those of a rollback.
constexpr unsigned DiskCallsOfARun =
    DiskCreateDirectory | DiskOpenFile | DiskWriteFile | DiskCloseFile | DiskRenameFile;

struct DiskFaultPlan {
    // The call with this index (0-based) among the calls of the kinds in `countedCalls` fails,
    // once. -1: none.
    long failCall = -1;
    unsigned countedCalls = DiskCallsOfARun;
    // Bytes from this one on (0-based, over all files) do not fit, as on a full disk: the write
    // that reaches it writes what fits and reports the rest unwritten; later writes write
    // nothing. -1: no limit.
    long failBytesFrom = -1;
    // Every call of these kinds fails.
    unsigned failEveryCall = 0;
};

struct DiskFaultCounts {
    long calls = 0;         // calls of the plan's countedCalls so far
    long bytesWritten = 0;  // bytes the writes let through
    long injected = 0;      // calls made to fail
};

// Sets the plan and starts the counts from zero.
void PlanDiskFaults(const DiskFaultPlan& plan);
const DiskFaultCounts& DiskFaultsSoFar();
// Calls made to fail since the process started, over every plan: what a table's guard
// compares before and after.
long DiskFaultsInjectedEver();

extern const FileSystem FailingDisk;
