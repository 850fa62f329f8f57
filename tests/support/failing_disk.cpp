#include "tests/support/failing_disk.h"

#include <algorithm>
#include <cstring>

namespace {

DiskFaultPlan ThePlan;
DiskFaultCounts TheCounts;
long InjectedEver = 0;
std::map<std::string, std::string> TheMarks;

// A mark belongs to a file, whatever the spelling of its path: '\\' or '/', doubled separators
// and "." levels name the same file.
std::string MarkKey(const char* path) {
    std::string spelled = path;
    std::replace(spelled.begin(), spelled.end(), '\\', '/');
    std::string key = spelled.compare(0, 1, "/") == 0 ? "/" : "";
    std::size_t start = 0;
    while (start <= spelled.size()) {
        std::size_t end = spelled.find('/', start);
        if (end == std::string::npos) end = spelled.size();
        const std::string level = spelled.substr(start, end - start);
        if (!level.empty() && level != ".") {
            if (!key.empty() && key.back() != '/') key += '/';
            key += level;
        }
        start = end + 1;
    }
    return key;
}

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
    if (Fails(DiskDeleteFile) || !PlatformFileSystem.deleteFile(path)) return false;
    if (ThePlan.marksFollowFiles) TheMarks.erase(MarkKey(path));
    return true;
}

bool PathExistsAsItIs(const char* path) { return PlatformFileSystem.pathExists(path); }

bool DirectoryExistsAsItIs(const char* path) { return PlatformFileSystem.directoryExists(path); }

bool FailingRenameFile(const char* from, const char* to) {
    if (Fails(DiskRenameFile) || !PlatformFileSystem.renameFile(from, to)) return false;
    if (!ThePlan.marksFollowFiles) return true;
    const auto mark = TheMarks.find(MarkKey(from));
    if (mark == TheMarks.end()) {
        TheMarks.erase(MarkKey(to));
    } else {
        TheMarks[MarkKey(to)] = mark->second;
        TheMarks.erase(mark);
    }
    return true;
}

// A mark needs its file, as a stream does.
std::size_t ReadZoneMarkKept(const char* path, uint8_t* buffer, std::size_t capacity) {
    const auto mark = TheMarks.find(MarkKey(path));
    if (mark == TheMarks.end() || !PlatformFileSystem.pathExists(path)) return 0;
    const std::string& bytes = mark->second;
    if (bytes.size() <= capacity) std::memcpy(buffer, bytes.data(), bytes.size());
    return bytes.size();
}

bool FailingWriteZoneMark(const char* path, const uint8_t* bytes, std::size_t count) {
    if (!PlatformFileSystem.pathExists(path)) return false;
    const bool fails = Fails(DiskWriteZoneMark);
    TheMarks[MarkKey(path)].assign(reinterpret_cast<const char*>(bytes), fails ? count / 2 : count);
    return !fails;
}

bool FailingDeleteZoneMark(const char* path) {
    return !Fails(DiskDeleteZoneMark) && TheMarks.erase(MarkKey(path)) != 0;
}

}  // namespace

void PlanDiskFaults(const DiskFaultPlan& plan) {
    ThePlan = plan;
    TheCounts = DiskFaultCounts{};
}

const DiskFaultCounts& DiskFaultsSoFar() { return TheCounts; }

long DiskFaultsInjectedEver() { return InjectedEver; }

void GiveZoneMark(const std::string& path, const std::string& bytes) {
    TheMarks[MarkKey(path.c_str())] = bytes;
}

const std::map<std::string, std::string>& ZoneMarks() { return TheMarks; }

void ClearZoneMarks() { TheMarks.clear(); }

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
    ReadZoneMarkKept,
    FailingWriteZoneMark,
    FailingDeleteZoneMark,
};
