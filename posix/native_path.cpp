#include "posix/native_path.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/buffered_output_file.h"

bool ToNativePath(const char* path, char (&native)[NativePathSize]) {
    const std::size_t length = std::strlen(path);
    if (length >= NativePathSize) return false;
    for (std::size_t i = 0; i <= length; ++i) native[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}

bool RenameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
    struct stat status;
    if (fstatat(fromFolder, from, &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(status.st_mode)) {
        return false;
    }
    if (renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on any name at `to`, as the flag does.
    if (linkat(fromFolder, from, toFolder, to, 0) != 0) return false;
    if (unlinkat(fromFolder, from, 0) == 0) return true;
    const int reason = errno;
    unlinkat(toFolder, to, 0);
    errno = reason;
    return false;
}

OutputFile* CreateBufferedOutputFileAt(int folder, const char* name, struct stat* identity) {
    const int descriptor =
        openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    if (identity != nullptr && fstat(descriptor, identity) != 0) {
        const int reason = errno;
        close(descriptor);
        unlinkat(folder, name, 0);
        errno = reason;
        return nullptr;
    }
    std::FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr) {
        const int reason = errno;
        close(descriptor);
        unlinkat(folder, name, 0);
        errno = reason;
        return nullptr;
    }
    OutputFile* file = AdoptOutputStream(stream);
    if (file == nullptr) unlinkat(folder, name, 0);  // never a file left that nobody recorded
    return file;
}

bool NameAsBytes(const char* name, char* text, std::size_t size) {
    const std::size_t length = std::strlen(name);
    if (length >= size) return false;
    std::memcpy(text, name, length + 1);
    return true;
}

std::size_t ReadNoZoneMark(const FileSystem*, const char*, uint8_t*, std::size_t) { return 0; }

bool WriteNoZoneMark(const FileSystem*, const char*, const uint8_t*, std::size_t) { return false; }

bool DeleteNoZoneMark(const FileSystem*, const char*) { return false; }
