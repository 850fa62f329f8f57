#include "core/regular_file.h"

// The Windows forms are in the header.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

std::FILE* CloseWithReason(int descriptor, int reason) {
    close(descriptor);
    errno = reason;
    return nullptr;
}

}  // namespace

std::FILE* OpenRegularFileForReading(const char* path) {
    int descriptor;
    do {
        // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
        descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return nullptr;
    struct stat status;
    if (fstat(descriptor, &status) != 0) return CloseWithReason(descriptor, errno);
    if (!S_ISREG(status.st_mode)) {
        return CloseWithReason(descriptor, S_ISDIR(status.st_mode) ? EISDIR : ENXIO);
    }
    // Reads of the file then wait as reads of a file do.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags == -1 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return CloseWithReason(descriptor, errno);
    }
    std::FILE* file = fdopen(descriptor, "rb");
    return file != nullptr ? file : CloseWithReason(descriptor, errno);
}

std::size_t ReadFileBytes(std::FILE* file, void* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        errno = 0;
        done += std::fread(static_cast<char*>(bytes) + done, 1, size - done, file);
        if (done == size || !std::ferror(file) || errno != EINTR) break;
        std::clearerr(file);  // the stream goes on from the byte it stopped before
    }
    return done;
}
#endif
