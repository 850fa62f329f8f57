#include "tools/qra/code_page_file_system.h"

#include <cstring>

#include "tools/qra/text_encoding.h"

#ifdef _WIN32

const FileSystem* CodePageFileSystem(unsigned) { return &PlatformFileSystem; }

std::string SystemPath(const char* codePagePath) { return codePagePath; }

#else

namespace {

unsigned TheCodePage = 1252;

// A path that cannot be converted is passed on empty, so the call fails cleanly.
std::string Converted(const char* path) {
    std::string utf8;
    return CodePageToUtf8(path, TheCodePage, &utf8) ? utf8 : std::string();
}

bool CreateDirectoryConverted(const char* path) {
    return PlatformFileSystem.createDirectory(Converted(path).c_str());
}
bool RemoveDirectoryConverted(const char* path) {
    return PlatformFileSystem.removeDirectory(Converted(path).c_str());
}
OutputFile* OpenConverted(const char* path) {
    const std::string utf8 = Converted(path);
    return utf8.empty() ? nullptr : PlatformFileSystem.openFileForWriting(utf8.c_str());
}
bool DeleteConverted(const char* path) {
    return PlatformFileSystem.deleteFile(Converted(path).c_str());
}
bool ExistsConverted(const char* path) {
    return PlatformFileSystem.pathExists(Converted(path).c_str());
}
bool DirectoryExistsConverted(const char* path) {
    return PlatformFileSystem.directoryExists(Converted(path).c_str());
}
std::size_t Write(OutputFile* file, const uint8_t* bytes, std::size_t count) {
    return PlatformFileSystem.writeFile(file, bytes, count);
}
bool Close(OutputFile* file) { return PlatformFileSystem.closeFile(file); }
bool RenameConverted(const char* from, const char* to) {
    return PlatformFileSystem.renameFile(Converted(from).c_str(), Converted(to).c_str());
}
// Files outside Windows have no streams: no mark to read, none to write.
std::size_t NoZoneMark(const char*, uint8_t*, std::size_t) { return 0; }
bool CannotWriteZoneMark(const char*, const uint8_t*, std::size_t) { return false; }
bool NoZoneMarkToDelete(const char*) { return false; }

// The name as iconv turns it into the UTF-8 the system sees: a stored byte that is no dot or
// separator may become one (code page 500), and one that looks like '\\' may be part of a
// character (code page 932).
bool NameAsSeenConverted(const char* name, char* text, std::size_t size) {
    std::string utf8;
    if (!CodePageToUtf8(name, TheCodePage, &utf8) || utf8.size() >= size) return false;
    std::memcpy(text, utf8.c_str(), utf8.size() + 1);
    return true;
}

// Linux holds "aux.c" as a file: device names are Windows' rule, not the archive's.
const FileSystem ConvertingFileSystem = {
    CreateDirectoryConverted,
    RemoveDirectoryConverted,
    OpenConverted,
    Write,
    Close,
    DeleteConverted,
    ExistsConverted,
    DirectoryExistsConverted,
    RenameConverted,
    NameAsSeenConverted,
    false,
    NoZoneMark,
    CannotWriteZoneMark,
    NoZoneMarkToDelete,
};

}  // namespace

const FileSystem* CodePageFileSystem(unsigned codePage) {
    TheCodePage = codePage;
    return &ConvertingFileSystem;
}

std::string SystemPath(const char* codePagePath) { return Converted(codePagePath); }

#endif
