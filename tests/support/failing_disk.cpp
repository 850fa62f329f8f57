#include "tests/support/failing_disk.h"

namespace {

DiskFaultPlan ThePlan;
DiskFaultCounts TheCounts;
long InjectedEver = 0;

void CountInjected() {
    ++TheCounts.injected;
    ++InjectedEver;
}

// Whether this call of `kind` is one the plan makes fail; counted as injected when it is.
bool Fails(DiskCall kind) {
    bool fails = (ThePlan.failEveryCall & kind) != 0;
    if ((ThePlan.countedCalls & kind) != 0 && TheCounts.calls++ == ThePlan.failCall) fails = true;
    if (fails) CountInjected();
    return fails;
}

bool FailingCreateDirectory(const char* path) {
    return !Fails(DiskCreateDirectory) && PlatformFileSystem.createDirectory(path);
}

bool FailingRemoveDirectory(const char* path) {
    return !Fails(DiskRemoveDirectory) && PlatformFileSystem.removeDirectory(path);
}

OutputFile* FailingOpenFile(const char* path) {
    return Fails(DiskOpenFile) ? nullptr : PlatformFileSystem.openFileForWriting(path);
}

std::size_t FailingWriteFile(OutputFile* file, const uint8_t* bytes, std::size_t count) {
    if (Fails(DiskWriteFile)) return 0;
    std::size_t fits = count;
    if (ThePlan.failBytesFrom >= 0) {
        const long room = ThePlan.failBytesFrom - TheCounts.bytesWritten;
        if (room < 0 || static_cast<std::size_t>(room) < count) {
            fits = room < 0 ? 0 : static_cast<std::size_t>(room);
            CountInjected();
        }
    }
    const std::size_t written = PlatformFileSystem.writeFile(file, bytes, fits);
    TheCounts.bytesWritten += static_cast<long>(written);
    return written;
}

bool FailingCloseFile(OutputFile* file) {
    const bool fails = Fails(DiskCloseFile);
    return PlatformFileSystem.closeFile(file) && !fails;  // closed either way
}

bool FailingDeleteFile(const char* path) {
    return !Fails(DiskDeleteFile) && PlatformFileSystem.deleteFile(path);
}

bool PathExistsAsItIs(const char* path) { return PlatformFileSystem.pathExists(path); }

bool DirectoryExistsAsItIs(const char* path) { return PlatformFileSystem.directoryExists(path); }

bool FailingRenameFile(const char* from, const char* to) {
    return !Fails(DiskRenameFile) && PlatformFileSystem.renameFile(from, to);
}

}  // namespace

void PlanDiskFaults(const DiskFaultPlan& plan) {
    ThePlan = plan;
    TheCounts = DiskFaultCounts{};
}

const DiskFaultCounts& DiskFaultsSoFar() { return TheCounts; }

long DiskFaultsInjectedEver() { return InjectedEver; }

const FileSystem FailingDisk = {
    FailingCreateDirectory,
    FailingRemoveDirectory,
    FailingOpenFile,
    FailingWriteFile,
    FailingCloseFile,
    FailingDeleteFile,
    PathExistsAsItIs,
    DirectoryExistsAsItIs,
    FailingRenameFile,
    PlatformFileSystem.nameAsSeen,
    PlatformFileSystem.reservesDeviceNames,
};
