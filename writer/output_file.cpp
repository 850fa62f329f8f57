/*
 * Creates an output file so that the name asked for changes only when the content is complete.
 * OpenOutputFile creates a temporary file in the same folder, WriteOutputFile appends to it, and
 * then either CommitOutputFile renames it into place or DiscardOutputFile removes it. The three
 * calls share the OutputFile record, in which an empty temporaryPath marks standard output or a
 * file already finished. On POSIX the names are resolved against one folder descriptor held from
 * opening to the end, so creation, renaming and removal act on the same folder even if its path
 * changes meanwhile.
 */
#include "writer/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "writer/secure_random.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Enough tries that only a folder filled on purpose runs out.
constexpr int TemporaryNameTries = 64;

std::string Reason(int error) { return std::strerror(error); }

// NAME.partial first, then NAME.XXXXXXXX.partial.
bool TemporaryName(const std::string& name, int attempt, std::string* temporary) {
    if (attempt == 0) {
        *temporary = name + PartialFileSuffix;
        return true;
    }
    uint8_t random[4];
    if (!FillSecureRandom(random, sizeof random)) return false;
    // Eight hex digits and the terminating null. The two-digit padding keeps leading zeros, so the
    // bytes 10, 255, 0, 27 give 0aff001b.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", random[0], random[1], random[2], random[3]);
    *temporary = name + "." + hex + PartialFileSuffix;
    return true;
}

#ifdef _WIN32
std::string SystemReason(DWORD error) {
    char text[256] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    std::string reason(text, length);
    // System messages usually end in a period and a line break, which would split the caller's
    // message. When no text is found, length is 0 and the fallback gives, for instance, "error 5".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason.empty() ? "error " + std::to_string(error) : reason;
}

int CreateExclusively(const OutputFile&, const std::string& name) {
    // Exclusive creation fails with EEXIST when the name is taken, and the loop in OpenOutputFile
    // relies on that to try another name. Binary mode keeps LF bytes from being expanded.
    return _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
}

int WriteSome(int descriptor, const uint8_t* bytes, std::size_t size) {
    // _write takes an unsigned count but returns an int, so a piece of at most 1 GiB keeps the
    // result positive. WriteOutputFile loops over the rest: 3 GiB takes at least three calls.
    const unsigned piece = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return _write(descriptor, bytes, piece);
}

bool CloseDescriptor(int descriptor) { return _close(descriptor) == 0; }

void RemoveTemporary(const OutputFile& file) { DeleteFileA(file.temporaryPath.c_str()); }

bool RenameOver(const OutputFile& file, std::string* reason) {
    // MoveFileEx replaces a link at the name itself; Windows 95 has only its stub.
    if (MoveFileExA(file.temporaryPath.c_str(), file.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    DWORD error = GetLastError();
    if (error == ERROR_CALL_NOT_IMPLEMENTED) {
        DeleteFileA(file.path.c_str());
        if (MoveFileA(file.temporaryPath.c_str(), file.path.c_str())) return true;
        error = GetLastError();
    }
    *reason = SystemReason(error);
    return false;
}
#else
int CreateExclusively(const OutputFile& file, const std::string& name) {
    return openat(file.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
}

long WriteSome(int descriptor, const uint8_t* bytes, std::size_t size) {
    return static_cast<long>(write(descriptor, bytes, size));
}

bool CloseDescriptor(int descriptor) { return close(descriptor) == 0; }

void RemoveTemporary(const OutputFile& file) {
    unlinkat(file.folder, file.temporaryInFolder.c_str(), 0);
}

bool RenameOver(const OutputFile& file, std::string* reason) {
    // Both names in the folder held since the temporary file was made; rename replaces a link
    // at the final name, it never follows one.
    if (renameat(file.folder, file.temporaryInFolder.c_str(), file.folder,
                 file.finalInFolder.c_str()) == 0) {
        return true;
    }
    *reason = Reason(errno);
    return false;
}
#endif

void ReleaseFolder(OutputFile* file) {
#ifndef _WIN32
    // Descriptor 0 is valid, so -1 stands for no folder. Resetting it below makes a second release
    // harmless.
    if (file->folder >= 0) close(file->folder);
#endif
    file->folder = -1;
}

}  // namespace

bool OpenOutputFile(const std::string& path, OutputFile* file, std::string* error) {
    *file = OutputFile();
    file->path = path;
    if (path == StandardOutputName) {
#ifdef _WIN32
        _setmode(1, _O_BINARY);  // no CR before each LF byte
#endif
        // temporaryPath stays empty here, so commit and discard return early and leave descriptor
        // 1 open.
        file->descriptor = 1;
        return true;
    }
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.rfind('/');
#endif
    // "out/a.bin" splits into the prefix "out/" and the name "a.bin". A path ending in a slash
    // leaves an empty name and is refused below.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    if (name.empty() || name == "." || name == "..") {
        *error = "cannot create '" + path + "': it names a folder";
        return false;
    }
#ifndef _WIN32
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : prefix;
    file->folder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file->folder < 0) {
        *error = "cannot create '" + path + "': " + Reason(errno);
        return false;
    }
    file->finalInFolder = name;
#endif
    for (int attempt = 0; attempt < TemporaryNameTries; ++attempt) {
        std::string temporary;
        if (!TemporaryName(name, attempt, &temporary)) break;
#ifdef _WIN32
        const int descriptor = CreateExclusively(*file, prefix + temporary);
#else
        const int descriptor = CreateExclusively(*file, temporary);
#endif
        if (descriptor >= 0) {
            file->descriptor = descriptor;
            file->temporaryPath = prefix + temporary;
            file->temporaryInFolder = temporary;
            return true;
        }
        // Only a taken name is worth another try; a missing permission or a full disk would stop
        // the next name too.
        if (errno != EEXIST) {
            *error = "cannot create '" + path + "': " + Reason(errno);
            ReleaseFolder(file);
            return false;
        }
    }
    *error = "cannot create '" + path + "': no free temporary name beside it";
    ReleaseFolder(file);
    return false;
}

bool WriteOutputFile(OutputFile* file, const uint8_t* bytes, std::size_t size, std::string* error) {
    while (size > 0) {
        const long written = WriteSome(file->descriptor, bytes, size);
        // A signal arrived before any byte was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since retrying without progress could loop forever.
        if (written <= 0) {
            const std::string reason = written < 0 ? Reason(errno) : "nothing was written";
            *error = file->temporaryPath.empty()
                         ? "cannot write the archive to standard output: " + reason
                         : "cannot write '" + file->path + "': " + reason;
            return false;
        }
        // A write may take fewer bytes than offered, so the next turn continues just after those
        // accepted.
        bytes += written;
        size -= static_cast<std::size_t>(written);
        file->written += static_cast<uint64_t>(written);
    }
    return true;
}

bool CommitOutputFile(OutputFile* file, std::string* error) {
    if (file->temporaryPath.empty()) return true;  // standard output
    const bool closed = CloseDescriptor(file->descriptor);
    // Saved at once, because later calls may overwrite errno.
    const int closeError = errno;
    file->descriptor = -1;
    std::string reason;
    bool ok = closed;
    if (!closed) {
        // A delayed write error (a full disk over NFS) shows here.
        *error = "cannot write '" + file->path + "': " + Reason(closeError);
    } else if (!RenameOver(*file, &reason)) {
        *error = "cannot create '" + file->path + "': " + reason;
        ok = false;
    }
    // Removal must come before ReleaseFolder, since on POSIX it goes through the folder
    // descriptor.
    if (!ok) RemoveTemporary(*file);
    ReleaseFolder(file);
    // A later DiscardOutputFile now returns at once and doesn't touch the finished file.
    file->temporaryPath.clear();
    return ok;
}

void DiscardOutputFile(OutputFile* file) {
    if (file->temporaryPath.empty()) return;
    // Closed before removal, because Windows refuses to delete a file that the C runtime still
    // holds open.
    if (file->descriptor >= 0) CloseDescriptor(file->descriptor);
    file->descriptor = -1;
    RemoveTemporary(*file);
    ReleaseFolder(file);
    file->temporaryPath.clear();
}
