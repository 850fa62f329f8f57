#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/archive_trailer.h"
#include "core/buffered_output_file.h"
#include "core/file_system.h"

namespace {

bool CreateDirectoryWin32(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }

bool RemoveDirectoryWin32(const char* path) { return RemoveDirectoryA(path) != FALSE; }

// A read-only file goes too, as it does on POSIX: the only ones the core deletes are its own
// and the moved-aside copies of files the user agreed to replace.
bool DeleteFileWin32(const char* path) {
    if (DeleteFileA(path) != FALSE) return true;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
        return false;
    }
    if (SetFileAttributesA(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) ==
        FALSE) {
        return false;
    }
    if (DeleteFileA(path) != FALSE) return true;
    SetFileAttributesA(path, attributes);  // still there: leave it as it was
    return false;
}

bool PathExistsWin32(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExistsWin32(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool RenameFileWin32(const char* from, const char* to) {
    const DWORD attributes = GetFileAttributesA(from);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    return MoveFileA(from, to) != FALSE;
}

// Streams belong to the NT family; on Windows 95/98/Me a name with ':' is not even valid.
bool SystemHasStreams() {
    static const bool hasStreams = [] {
        OSVERSIONINFOA version = {};
        version.dwOSVersionInfoSize = sizeof version;
        return GetVersionExA(&version) != FALSE && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }();
    return hasStreams;
}

// "PATH:Zone.Identifier"; false when it does not fit the ANSI calls' 260 characters (such a
// file then goes unmarked: the ANSI calls cannot name its stream).
bool ZoneStreamName(const char* path, char (&stream)[PathBufferSize]) {
    static const char suffix[] = ":Zone.Identifier";
    const std::size_t length = std::strlen(path);
    if (!SystemHasStreams() || length + sizeof suffix > sizeof stream) return false;
    std::memcpy(stream, path, length);
    std::memcpy(stream + length, suffix, sizeof suffix);
    return true;
}

// Through the C runtime, like the output files: no calls beyond those the program imports.
std::size_t ReadZoneMarkWin32(const char* path, uint8_t* buffer, std::size_t capacity) {
    char stream[PathBufferSize];
    if (!ZoneStreamName(path, stream)) return 0;
    std::FILE* file = std::fopen(stream, "rb");
    if (file == nullptr) return 0;
    const long long length = _filelengthi64(_fileno(file));
    std::size_t size = 0;
    if (length > 0 && static_cast<unsigned long long>(length) > capacity) {
        size = capacity + 1;  // too large to take: the caller needs to know only that
    } else if (length > 0) {
        size = static_cast<std::size_t>(length);
        if (std::fread(buffer, 1, size, file) != size) size = 0;  // never a part of it
    }
    std::fclose(file);
    return size;
}

bool WriteZoneMarkWin32(const char* path, const uint8_t* bytes, std::size_t count) {
    char stream[PathBufferSize];
    if (!ZoneStreamName(path, stream)) return false;
    std::FILE* file = std::fopen(stream, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes, 1, count, file) == count;
    // Flushed on its own: Wine's fclose drops the error of its last write.
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    return written && flushed && closed;
}

bool DeleteZoneMarkWin32(const char* path) {
    char stream[PathBufferSize];
    return ZoneStreamName(path, stream) && DeleteFileA(stream) != FALSE;
}

}  // namespace

// Output files are the C runtime's buffered streams (ANSI paths as they are).
const FileSystem PlatformFileSystem = {
    CreateDirectoryWin32,    RemoveDirectoryWin32, OpenBufferedOutputFile, WriteBufferedOutput,
    CloseBufferedOutputFile, DeleteFileWin32,      PathExistsWin32,        DirectoryExistsWin32,
    RenameFileWin32,         ReadZoneMarkWin32,    WriteZoneMarkWin32,     DeleteZoneMarkWin32,
};
