// The journal file of the POSIX disk tables (posix/native_path.h). Records after the header are
// copied into a shared mapping of the file: they are in the system's page cache as soon as they
// are copied, so a killed process loses none of them, without a call to the system per record
// (a run of many small files writes one record each). The mapping grows by space reserved on
// the disk first, so a full disk is a failed reservation (the records then go by write), never
// a fault on a page. A journal left by a killed run ends with the zeros of that reserve, where
// its reading stops.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "posix/native_path.h"

struct JournalFile {
    int descriptor;
    int folder;  // the journal's folder, open for its fsync and the removal
    bool folderFlushed;
    std::string name;  // in `folder`
    uint8_t* mapping;  // the whole file, once records go there; null before
    std::size_t mapped;
    std::size_t end;  // the bytes appended so far
};

namespace {

// Small, and doubled as it fills: the reserve never takes more of the disk than the records.
constexpr std::size_t FirstReserve = 16 * 1024;

// Maps the file with room for `count` more bytes; false when the room cannot be reserved.
bool MakeRoom(JournalFile* journal, std::size_t count) {
    if (journal->mapping != nullptr && journal->end + count <= journal->mapped) return true;
    std::size_t size = journal->mapped == 0 ? FirstReserve : journal->mapped * 2;
    while (size < journal->end + count) size *= 2;
    if (posix_fallocate(journal->descriptor, 0, static_cast<off_t>(size)) != 0) return false;
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, journal->descriptor, 0);
    if (mapping == MAP_FAILED) return false;
    if (journal->mapping != nullptr) munmap(journal->mapping, journal->mapped);
    journal->mapping = static_cast<uint8_t*>(mapping);
    journal->mapped = size;
    return true;
}

bool WriteAll(int descriptor, const uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = write(descriptor, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

// The folder part of `name` opened for reading (an fsync needs it), and the last component.
int OpenFolderOf(int folder, const char* name, std::string* last) {
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr) {
        *last = name;
        return openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    *last = slash + 1;
    const std::string part = slash == name ? "/" : std::string(name, slash);
    return openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool SameFile(int folder, const std::string& name, int descriptor) {
    struct stat atName, opened;
    return fstatat(folder, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstat(descriptor, &opened) == 0 && atName.st_dev == opened.st_dev &&
           atName.st_ino == opened.st_ino;
}

JournalOpening OpeningOf(int reason, bool createNew) {
    switch (reason) {
        case EEXIST:
            return createNew ? JournalTaken : JournalFailed;
        case ENOENT:
            return createNew ? JournalFailed : JournalMissing;
        case ELOOP:
        case EISDIR:
        case ENXIO:
        case ENODEV:
            return JournalForeign;
        default:
            return JournalFailed;
    }
}

}  // namespace

JournalFile* OpenJournalAt(int folder, const char* name, bool createNew, JournalOpening* outcome) {
    JournalFile* journal = new JournalFile{-1, -1, false, std::string(), nullptr, 0, 0};
    journal->folder = OpenFolderOf(folder, name, &journal->name);
    *outcome = JournalFailed;
    if (journal->folder >= 0) {
        // Non-blocking: a FIFO put there must not hang the run.
        const int flags =
            O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (createNew ? O_CREAT | O_EXCL : 0);
        journal->descriptor = openat(journal->folder, journal->name.c_str(), flags, 0600);
        if (journal->descriptor < 0) *outcome = OpeningOf(errno, createNew);
    }
    struct stat status;
    if (journal->descriptor >= 0) {
        if (fstat(journal->descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            *outcome = JournalForeign;
        } else if (flock(journal->descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            *outcome = JournalBusy;
        } else if (!SameFile(journal->folder, journal->name, journal->descriptor)) {
            // Removed or replaced before the lock was had: as if never found.
            *outcome = createNew ? JournalTaken : JournalMissing;
        } else {
            *outcome = JournalOpened;
            return journal;
        }
    }
    const int reason = errno;
    CloseJournalFile(nullptr, journal, false);
    errno = reason;
    return nullptr;
}

std::size_t ReadJournalFile(const FileSystem*, JournalFile* journal, uint8_t* buffer,
                            std::size_t capacity) {
    for (;;) {
        const ssize_t got = read(journal->descriptor, buffer, capacity);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return 0;
    }
}

bool AppendJournalFile(const FileSystem*, JournalFile* journal, const uint8_t* bytes,
                       std::size_t count) {
    // The header goes first, by write: a journal is never seen with reserved zeros alone.
    if (journal->end != 0 && MakeRoom(journal, count)) {
        std::memcpy(journal->mapping + journal->end, bytes, count);
    } else if (journal->mapping != nullptr) {
        // No room could be reserved: on past what is mapped, by write.
        if (pwrite(journal->descriptor, bytes, count, static_cast<off_t>(journal->end)) !=
            static_cast<ssize_t>(count)) {
            return false;
        }
    } else {
        const off_t at = lseek(journal->descriptor, 0, SEEK_END);
        if (at < 0 || !WriteAll(journal->descriptor, bytes, count)) return false;
        journal->end = static_cast<std::size_t>(at);
    }
    journal->end += count;
    return true;
}

bool FlushJournalFile(const FileSystem*, JournalFile* journal) {
    if (journal->mapping != nullptr &&
        msync(journal->mapping, journal->end < journal->mapped ? journal->end : journal->mapped,
              MS_SYNC) != 0) {
        return false;
    }
    if (fsync(journal->descriptor) != 0) return false;
    // The journal's own entry, once: without it a power cut may lose the file altogether. Some
    // file systems flush no folders (EINVAL): their entries need none.
    if (!journal->folderFlushed) fsync(journal->folder);
    journal->folderFlushed = true;
    return true;
}

void CloseJournalFile(const FileSystem*, JournalFile* journal, bool remove) {
    if (journal->mapping != nullptr) {
        munmap(journal->mapping, journal->mapped);
        // A journal kept (its run could not settle it) loses its unused reserve.
        if (!remove && ftruncate(journal->descriptor, static_cast<off_t>(journal->end)) != 0) {
            // The zeros stay: its reading stops at them all the same.
        }
    }
    if (journal->descriptor >= 0) {
        // Still held: no other run can have put a journal of its own there meanwhile.
        if (remove && SameFile(journal->folder, journal->name, journal->descriptor)) {
            unlinkat(journal->folder, journal->name.c_str(), 0);
        }
        close(journal->descriptor);
    }
    if (journal->folder >= 0) close(journal->folder);
    delete journal;
}

bool FlushFileAt(int folder, const char* name) {
    std::string last;
    const int parent = OpenFolderOf(folder, name, &last);
    if (parent < 0) return false;
    const int file = openat(parent, last.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const bool flushed = file >= 0 && fsync(file) == 0;
    if (flushed) fsync(parent);  // its entry; a file system that flushes no folders needs none
    if (file >= 0) close(file);
    close(parent);
    return flushed;
}

bool SetNoHidden(const FileSystem*, const char*, bool) { return false; }
