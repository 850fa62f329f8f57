#pragma once

// The platform's disk with calls that fail on demand: the one failing disk of the tests and
// the fuzz targets. A plan says which calls fail; the counts say what was asked and what was
// made to fail, so a table of faults can show that its faults fired. One plan at a time, for
// every failing disk.

#include <cstdint>
#include <map>
#include <string>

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
    DiskWriteZoneMark = 1u << 7,  // a failing one writes half the mark
    DiskDeleteZoneMark = 1u << 8,
    DiskOpenJournal = 1u << 9,
    DiskAppendJournal = 1u << 10,  // a journal record, or its header
    DiskFlush = 1u << 11,          // a journal or a file put on the disk itself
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
    // Marks go with their files when they are renamed or deleted, as streams do on NTFS;
    // false: they stay where they are, as under Wine, where a stream is a file of its own.
    bool marksFollowFiles = false;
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

// The disk's Zone.Identifier marks. The platform under the tests has no streams, so the
// failing disk keeps them itself, by path ('/' between levels).
void GiveZoneMark(const std::string& path, const std::string& bytes);
const std::map<std::string, std::string>& ZoneMarks();
void ClearZoneMarks();

// The failing disk in front of `inner` (the platform's table, or a run's confined disk), which
// must outlive it.
FileSystem FailingDiskOver(const FileSystem* inner);

// The failing disk in front of the platform's table.
extern const FileSystem FailingDisk;
