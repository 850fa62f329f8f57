#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/archive_trailer.h"
#include "core/buffered_output_file.h"
#include "core/file_system.h"

namespace {

// The writer keeps archive paths below 260 bytes; a caller that turns them into another
// encoding first (the qra tool, code page to UTF-8) may make them longer, up to this.
constexpr std::size_t NativePathSize = 4096;

// Archive names separate levels with '\\'; the native system knows only '/'. False when the
// path does not fit.
bool ToNativePath(const char* path, char (&native)[NativePathSize]) {
    const std::size_t length = std::strlen(path);
    if (length >= NativePathSize) return false;
    for (std::size_t i = 0; i <= length; ++i) native[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}

bool CreateDirectoryPosix(const char* path) {
    char native[NativePathSize];
    return ToNativePath(path, native) && mkdir(native, 0777) == 0;
}

bool RemoveDirectoryPosix(const char* path) {
    char native[NativePathSize];
    return ToNativePath(path, native) && rmdir(native) == 0;
}

OutputFile* OpenFileForWritingPosix(const char* path) {
    char native[NativePathSize];
    if (!ToNativePath(path, native)) return nullptr;
    return OpenBufferedOutputFile(native);
}

bool DeleteFilePosix(const char* path) {
    char native[NativePathSize];
    return ToNativePath(path, native) && unlink(native) == 0;
}

bool PathExistsPosix(const char* path) {
    char native[NativePathSize];
    struct stat status;
    return ToNativePath(path, native) && stat(native, &status) == 0;
}

bool DirectoryExistsPosix(const char* path) {
    char native[NativePathSize];
    struct stat status;
    return ToNativePath(path, native) && stat(native, &status) == 0 && S_ISDIR(status.st_mode);
}

bool RenameFilePosix(const char* from, const char* to) {
    char nativeFrom[NativePathSize];
    char nativeTo[NativePathSize];
    struct stat status;
    // rename() would replace `to`; the Windows call it stands for never does.
    return ToNativePath(from, nativeFrom) && ToNativePath(to, nativeTo) &&
           stat(nativeFrom, &status) == 0 && !S_ISDIR(status.st_mode) &&
           stat(nativeTo, &status) != 0 && std::rename(nativeFrom, nativeTo) == 0;
}

// The system takes names as bytes: what it sees is what was stored.
bool NameAsSeenPosix(const char* name, char* text, std::size_t size) {
    const std::size_t length = std::strlen(name);
    if (length >= size) return false;
    std::memcpy(text, name, length + 1);
    return true;
}

// POSIX files have no streams: no file carries a mark and none is written.
std::size_t ReadNoZoneMark(const char*, uint8_t*, std::size_t) { return 0; }

bool WriteNoZoneMark(const char*, const uint8_t*, std::size_t) { return false; }

bool DeleteNoZoneMark(const char*) { return false; }

}  // namespace

// Device names are Windows' rule: here "aux.c" is a file.
const FileSystem PlatformFileSystem = {
    CreateDirectoryPosix,
    RemoveDirectoryPosix,
    OpenFileForWritingPosix,
    WriteBufferedOutput,
    CloseBufferedOutputFile,
    DeleteFilePosix,
    PathExistsPosix,
    DirectoryExistsPosix,
    RenameFilePosix,
    NameAsSeenPosix,
    false,
    ReadNoZoneMark,
    WriteNoZoneMark,
    DeleteNoZoneMark,
};
