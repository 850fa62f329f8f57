#include <sys/stat.h>
#include <unistd.h>

#include "core/buffered_output_file.h"
#include "core/file_system.h"
#include "posix/native_path.h"

namespace {

bool CreateDirectoryPosix(const FileSystem*, const char* path) {
    char native[NativePathSize];
    return ToNativePath(path, native) && mkdir(native, 0777) == 0;
}

bool RemoveDirectoryPosix(const FileSystem*, const char* path) {
    char native[NativePathSize];
    return ToNativePath(path, native) && rmdir(native) == 0;
}

OutputFile* OpenFileForWritingPosix(const FileSystem*, const char* path) {
    char native[NativePathSize];
    if (!ToNativePath(path, native)) return nullptr;
    return CreateBufferedOutputFileAt(AT_FDCWD, native, nullptr);
}

std::size_t WriteFilePosix(const FileSystem*, OutputFile* file, const uint8_t* bytes,
                           std::size_t count) {
    return WriteBufferedOutput(file, bytes, count);
}

bool CloseFilePosix(const FileSystem*, OutputFile* file) { return CloseBufferedOutputFile(file); }

bool DeleteFilePosix(const FileSystem*, const char* path) {
    char native[NativePathSize];
    struct stat status;
    return ToNativePath(path, native) && lstat(native, &status) == 0 && !S_ISDIR(status.st_mode) &&
           unlink(native) == 0;
}

bool PathExistsPosix(const FileSystem*, const char* path) {
    char native[NativePathSize];
    struct stat status;
    return ToNativePath(path, native) && lstat(native, &status) == 0;
}

bool DirectoryExistsPosix(const FileSystem*, const char* path) {
    char native[NativePathSize];
    struct stat status;
    return ToNativePath(path, native) && stat(native, &status) == 0 && S_ISDIR(status.st_mode);
}

bool RenameFilePosix(const FileSystem*, const char* from, const char* to) {
    char nativeFrom[NativePathSize];
    char nativeTo[NativePathSize];
    return ToNativePath(from, nativeFrom) && ToNativePath(to, nativeTo) &&
           RenameWithoutReplacing(AT_FDCWD, nativeFrom, AT_FDCWD, nativeTo);
}

bool NameAsSeenPosix(const FileSystem*, const char* name, char* text, std::size_t size) {
    return NameAsBytes(name, text, size);
}

JournalFile* OpenJournalPosix(const FileSystem*, const char* path, bool createNew,
                              JournalOpening* outcome) {
    char native[NativePathSize];
    *outcome = JournalFailed;
    return ToNativePath(path, native) ? OpenJournalAt(AT_FDCWD, native, createNew, outcome)
                                      : nullptr;
}

bool FlushFilePosix(const FileSystem*, const char* path) {
    char native[NativePathSize];
    return ToNativePath(path, native) && FlushFileAt(AT_FDCWD, native);
}

}  // namespace

// Device names are Windows' rule: here "aux.c" is a file.
const FileSystem PlatformFileSystem = {
    .createDirectory = CreateDirectoryPosix,
    .removeDirectory = RemoveDirectoryPosix,
    .openFileForWriting = OpenFileForWritingPosix,
    .writeFile = WriteFilePosix,
    .closeFile = CloseFilePosix,
    .deleteFile = DeleteFilePosix,
    .pathExists = PathExistsPosix,
    .directoryExists = DirectoryExistsPosix,
    .renameFile = RenameFilePosix,
    .nameAsSeen = NameAsSeenPosix,
    .reservesDeviceNames = false,
    .readZoneMark = ReadNoZoneMark,
    .writeZoneMark = WriteNoZoneMark,
    .deleteZoneMark = DeleteNoZoneMark,
    .context = nullptr,
    .openJournal = OpenJournalPosix,
    .readJournal = ReadJournalFile,
    .appendJournal = AppendJournalFile,
    .flushJournal = FlushJournalFile,
    .closeJournal = CloseJournalFile,
    .flushFile = FlushFilePosix,
    .setHidden = SetNoHidden,
};
