#include <windows.h>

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

}  // namespace

// Output files are the C runtime's buffered streams (ANSI paths as they are).
const FileSystem PlatformFileSystem = {
    CreateDirectoryWin32, RemoveDirectoryWin32,    OpenBufferedOutputFile,
    WriteBufferedOutput,  CloseBufferedOutputFile, DeleteFileWin32,
    PathExistsWin32,      DirectoryExistsWin32,    RenameFileWin32,
};
