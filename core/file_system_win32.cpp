#include <windows.h>

#include <cstdio>

#include "core/file_system.h"

namespace {

bool CreateDirectoryWin32(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }

bool RemoveDirectoryWin32(const char* path) { return RemoveDirectoryA(path) != FALSE; }

// The C runtime's buffered stream: one byte per call costs no system call.
OutputFile* OpenFileForWritingWin32(const char* path) {
    return reinterpret_cast<OutputFile*>(std::fopen(path, "wb"));
}

bool WriteFileByteWin32(OutputFile* file, uint8_t byte) {
    return std::fputc(byte, reinterpret_cast<std::FILE*>(file)) != EOF;
}

bool CloseFileWin32(OutputFile* file) {
    return std::fclose(reinterpret_cast<std::FILE*>(file)) == 0;
}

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

bool RenameFileWin32(const char* from, const char* to) {
    const DWORD attributes = GetFileAttributesA(from);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    return MoveFileA(from, to) != FALSE;
}

}  // namespace

const FileSystem PlatformFileSystem = {
    CreateDirectoryWin32, RemoveDirectoryWin32, OpenFileForWritingWin32, WriteFileByteWin32,
    CloseFileWin32,       DeleteFileWin32,      PathExistsWin32,         RenameFileWin32,
};
