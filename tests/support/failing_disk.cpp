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

// The disk the failing one stands in front of: the platform's, or a run's confined disk.
const FileSystem* Inner(const FileSystem* self) {
    return static_cast<const FileSystem*>(self->context);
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

bool FailingCreateDirectory(const FileSystem* self, const char* path) {
    return !Fails(DiskCreateDirectory) && Inner(self)->createDirectory(Inner(self), path);
}

bool FailingRemoveDirectory(const FileSystem* self, const char* path) {
    return !Fails(DiskRemoveDirectory) && Inner(self)->removeDirectory(Inner(self), path);
}

OutputFile* FailingOpenFile(const FileSystem* self, const char* path) {
    return Fails(DiskOpenFile) ? nullptr : Inner(self)->openFileForWriting(Inner(self), path);
}

std::size_t FailingWriteFile(const FileSystem* self, OutputFile* file, const uint8_t* bytes,
                             std::size_t count) {
    if (Fails(DiskWriteFile)) return 0;
    std::size_t fits = count;
    if (ThePlan.failBytesFrom >= 0) {
        const long room = ThePlan.failBytesFrom - TheCounts.bytesWritten;
        if (room < 0 || static_cast<std::size_t>(room) < count) {
            fits = room < 0 ? 0 : static_cast<std::size_t>(room);
            CountInjected();
        }
    }
    const std::size_t written = Inner(self)->writeFile(Inner(self), file, bytes, fits);
    TheCounts.bytesWritten += static_cast<long>(written);
    return written;
}

bool FailingCloseFile(const FileSystem* self, OutputFile* file) {
    const bool fails = Fails(DiskCloseFile);
    return Inner(self)->closeFile(Inner(self), file) && !fails;  // closed either way
}

bool FailingDeleteFile(const FileSystem* self, const char* path) {
    if (Fails(DiskDeleteFile) || !Inner(self)->deleteFile(Inner(self), path)) return false;
    if (ThePlan.marksFollowFiles) TheMarks.erase(MarkKey(path));
    return true;
}

bool PathExistsAsItIs(const FileSystem* self, const char* path) {
    return Inner(self)->pathExists(Inner(self), path);
}

bool DirectoryExistsAsItIs(const FileSystem* self, const char* path) {
    return Inner(self)->directoryExists(Inner(self), path);
}

bool FailingRenameFile(const FileSystem* self, const char* from, const char* to) {
    if (Fails(DiskRenameFile) || !Inner(self)->renameFile(Inner(self), from, to)) return false;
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
std::size_t ReadZoneMarkKept(const FileSystem* self, const char* path, uint8_t* buffer,
                             std::size_t capacity) {
    const auto mark = TheMarks.find(MarkKey(path));
    if (mark == TheMarks.end() || !Inner(self)->pathExists(Inner(self), path)) return 0;
    const std::string& bytes = mark->second;
    if (bytes.size() <= capacity) std::memcpy(buffer, bytes.data(), bytes.size());
    return bytes.size();
}

bool FailingWriteZoneMark(const FileSystem* self, const char* path, const uint8_t* bytes,
                          std::size_t count) {
    if (!Inner(self)->pathExists(Inner(self), path)) return false;
    const bool fails = Fails(DiskWriteZoneMark);
    TheMarks[MarkKey(path)].assign(reinterpret_cast<const char*>(bytes), fails ? count / 2 : count);
    return !fails;
}

bool FailingDeleteZoneMark(const FileSystem*, const char* path) {
    return !Fails(DiskDeleteZoneMark) && TheMarks.erase(MarkKey(path)) != 0;
}

JournalFile* OpenJournalBehind(const FileSystem* self, const char* path, bool createNew,
                               JournalOpening* outcome) {
    if (Fails(DiskOpenJournal)) {
        *outcome = JournalFailed;
        return nullptr;
    }
    return Inner(self)->openJournal(Inner(self), path, createNew, outcome);
}

std::size_t ReadJournalBehind(const FileSystem* self, JournalFile* journal, uint8_t* buffer,
                              std::size_t capacity) {
    return Inner(self)->readJournal(Inner(self), journal, buffer, capacity);
}

bool FailingAppendJournal(const FileSystem* self, JournalFile* journal, const uint8_t* bytes,
                          std::size_t count) {
    return !Fails(DiskAppendJournal) &&
           Inner(self)->appendJournal(Inner(self), journal, bytes, count);
}

bool FailingFlushJournal(const FileSystem* self, JournalFile* journal) {
    return !Fails(DiskFlush) && Inner(self)->flushJournal(Inner(self), journal);
}

void CloseJournalBehind(const FileSystem* self, JournalFile* journal, bool remove) {
    Inner(self)->closeJournal(Inner(self), journal, remove);
}

bool FailingFlushFile(const FileSystem* self, const char* path) {
    return !Fails(DiskFlush) && Inner(self)->flushFile(Inner(self), path);
}

bool SetHiddenBehind(const FileSystem* self, const char* path, bool hidden) {
    return Inner(self)->setHidden(Inner(self), path, hidden);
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

bool NameAsSeenBehind(const FileSystem* self, const char* name, char* text, std::size_t size) {
    const FileSystem* inner = Inner(self);
    if (inner->nameAsSeen == nullptr) {
        const std::size_t length = std::strlen(name);
        if (length >= size) return false;
        std::memcpy(text, name, length + 1);
        return true;
    }
    return inner->nameAsSeen(inner, name, text, size);
}

FileSystem FailingDiskOver(const FileSystem* inner) {
    return FileSystem{
        .createDirectory = FailingCreateDirectory,
        .removeDirectory = FailingRemoveDirectory,
        .openFileForWriting = FailingOpenFile,
        .writeFile = FailingWriteFile,
        .closeFile = FailingCloseFile,
        .deleteFile = FailingDeleteFile,
        .pathExists = PathExistsAsItIs,
        .directoryExists = DirectoryExistsAsItIs,
        .renameFile = FailingRenameFile,
        .nameAsSeen = inner->nameAsSeen != nullptr ? NameAsSeenBehind : nullptr,
        .reservesDeviceNames = inner->reservesDeviceNames,
        .readZoneMark = ReadZoneMarkKept,
        .writeZoneMark = FailingWriteZoneMark,
        .deleteZoneMark = FailingDeleteZoneMark,
        .context = const_cast<FileSystem*>(inner),
        .openJournal = inner->openJournal != nullptr ? OpenJournalBehind : nullptr,
        .readJournal = ReadJournalBehind,
        .appendJournal = FailingAppendJournal,
        .flushJournal = FailingFlushJournal,
        .closeJournal = CloseJournalBehind,
        .flushFile = inner->flushFile != nullptr ? FailingFlushFile : nullptr,
        .setHidden = inner->setHidden != nullptr ? SetHiddenBehind : nullptr,
    };
}

const FileSystem FailingDisk = FailingDiskOver(&PlatformFileSystem);
