#include "tools/qra/code_page_file_system.h"

#include <cstring>

#include "tools/qra/text_encoding.h"

#ifdef _WIN32

const FileSystem* CodePageFileSystem(unsigned, const FileSystem* inner, CodePageDisk*) {
    return inner;
}

std::string SystemPath(unsigned, const char* codePagePath) { return codePagePath; }

#else

namespace {

const CodePageDisk* Disk(const FileSystem* self) {
    return static_cast<const CodePageDisk*>(self->context);
}

const FileSystem* Inner(const FileSystem* self) { return Disk(self)->inner; }

// A path that cannot be converted is passed on empty, so the call fails cleanly.
std::string Converted(const FileSystem* self, const char* path) {
    return SystemPath(Disk(self)->codePage, path);
}

bool CreateDirectoryConverted(const FileSystem* self, const char* path) {
    const FileSystem* inner = Inner(self);
    return inner->createDirectory(inner, Converted(self, path).c_str());
}
bool RemoveDirectoryConverted(const FileSystem* self, const char* path) {
    const FileSystem* inner = Inner(self);
    return inner->removeDirectory(inner, Converted(self, path).c_str());
}
OutputFile* OpenConverted(const FileSystem* self, const char* path) {
    const FileSystem* inner = Inner(self);
    const std::string utf8 = Converted(self, path);
    return utf8.empty() ? nullptr : inner->openFileForWriting(inner, utf8.c_str());
}
bool DeleteConverted(const FileSystem* self, const char* path) {
    const FileSystem* inner = Inner(self);
    return inner->deleteFile(inner, Converted(self, path).c_str());
}
bool ExistsConverted(const FileSystem* self, const char* path) {
    const FileSystem* inner = Inner(self);
    return inner->pathExists(inner, Converted(self, path).c_str());
}
bool DirectoryExistsConverted(const FileSystem* self, const char* path) {
    const FileSystem* inner = Inner(self);
    return inner->directoryExists(inner, Converted(self, path).c_str());
}
std::size_t Write(const FileSystem* self, OutputFile* file, const uint8_t* bytes,
                  std::size_t count) {
    const FileSystem* inner = Inner(self);
    return inner->writeFile(inner, file, bytes, count);
}
bool Close(const FileSystem* self, OutputFile* file) {
    const FileSystem* inner = Inner(self);
    return inner->closeFile(inner, file);
}
bool RenameConverted(const FileSystem* self, const char* from, const char* to) {
    const FileSystem* inner = Inner(self);
    return inner->renameFile(inner, Converted(self, from).c_str(), Converted(self, to).c_str());
}
JournalFile* OpenJournalConverted(const FileSystem* self, const char* path, bool createNew,
                                  JournalOpening* outcome) {
    const FileSystem* inner = Inner(self);
    return inner->openJournal(inner, Converted(self, path).c_str(), createNew, outcome);
}
std::size_t ReadJournal(const FileSystem* self, JournalFile* journal, uint8_t* buffer,
                        std::size_t capacity) {
    const FileSystem* inner = Inner(self);
    return inner->readJournal(inner, journal, buffer, capacity);
}
bool AppendJournal(const FileSystem* self, JournalFile* journal, const uint8_t* bytes,
                   std::size_t count) {
    const FileSystem* inner = Inner(self);
    return inner->appendJournal(inner, journal, bytes, count);
}
bool FlushJournal(const FileSystem* self, JournalFile* journal) {
    const FileSystem* inner = Inner(self);
    return inner->flushJournal(inner, journal);
}
void CloseJournal(const FileSystem* self, JournalFile* journal, bool remove) {
    const FileSystem* inner = Inner(self);
    inner->closeJournal(inner, journal, remove);
}
bool FlushConverted(const FileSystem* self, const char* path) {
    const FileSystem* inner = Inner(self);
    return inner->flushFile(inner, Converted(self, path).c_str());
}
bool SetHiddenConverted(const FileSystem* self, const char* path, bool hidden) {
    const FileSystem* inner = Inner(self);
    return inner->setHidden(inner, Converted(self, path).c_str(), hidden);
}
// Files outside Windows have no streams: no mark to read, none to write.
std::size_t NoZoneMark(const FileSystem*, const char*, uint8_t*, std::size_t) { return 0; }
bool CannotWriteZoneMark(const FileSystem*, const char*, const uint8_t*, std::size_t) {
    return false;
}
bool NoZoneMarkToDelete(const FileSystem*, const char*) { return false; }

// The name as iconv turns it into the UTF-8 the system sees: a stored byte that is no dot or
// separator may become one (code page 500), and one that looks like '\\' may be part of a
// character (code page 932).
bool NameAsSeenConverted(const FileSystem* self, const char* name, char* text, std::size_t size) {
    std::string utf8;
    if (!CodePageToUtf8(name, Disk(self)->codePage, &utf8) || utf8.size() >= size) return false;
    std::memcpy(text, utf8.c_str(), utf8.size() + 1);
    return true;
}

}  // namespace

// Linux holds "aux.c" as a file: device names are Windows' rule, not the archive's.
const FileSystem* CodePageFileSystem(unsigned codePage, const FileSystem* inner,
                                     CodePageDisk* disk) {
    disk->inner = inner;
    disk->codePage = codePage;
    disk->table = FileSystem{
        .createDirectory = CreateDirectoryConverted,
        .removeDirectory = RemoveDirectoryConverted,
        .openFileForWriting = OpenConverted,
        .writeFile = Write,
        .closeFile = Close,
        .deleteFile = DeleteConverted,
        .pathExists = ExistsConverted,
        .directoryExists = DirectoryExistsConverted,
        .renameFile = RenameConverted,
        .nameAsSeen = NameAsSeenConverted,
        .reservesDeviceNames = false,
        .readZoneMark = NoZoneMark,
        .writeZoneMark = CannotWriteZoneMark,
        .deleteZoneMark = NoZoneMarkToDelete,
        .context = disk,
        .openJournal = OpenJournalConverted,
        .readJournal = ReadJournal,
        .appendJournal = AppendJournal,
        .flushJournal = FlushJournal,
        .closeJournal = CloseJournal,
        .flushFile = FlushConverted,
        .setHidden = SetHiddenConverted,
    };
    return &disk->table;
}

std::string SystemPath(unsigned codePage, const char* codePagePath) {
    std::string utf8;
    return CodePageToUtf8(codePagePath, codePage, &utf8) ? utf8 : std::string();
}

#endif
