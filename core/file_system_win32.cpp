#include <windows.h>

#include "core/buffered_output_file.h"
#include "core/file_system.h"

namespace {

bool CreateDirectoryWin32(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }

bool RemoveDirectoryWin32(const char* path) { return RemoveDirectoryA(path) != FALSE; }

bool DeleteFileWin32(const char* path) { return DeleteFileA(path) != FALSE; }

bool PathExistsWin32(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool RenameFileWin32(const char* from, const char* to) { return MoveFileA(from, to) != FALSE; }

}  // namespace

// Output files are the C runtime's buffered streams (ANSI paths as they are).
const FileSystem PlatformFileSystem = {
    CreateDirectoryWin32,    RemoveDirectoryWin32,    OpenBufferedOutputFile,
    WriteBufferedOutputByte, CloseBufferedOutputFile, DeleteFileWin32,
    PathExistsWin32,         RenameFileWin32,         WriteBufferedOutputBytes,
};
