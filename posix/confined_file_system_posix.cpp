// The run's disk on POSIX: every call is made relative to descriptors of the run's folders,
// each opened once, level by level from the user's folder, without following a link. A folder
// an attacker renames or replaces by a link during the run is therefore never entered again by
// its path: the run goes on writing into the folder it opened, and its rollback removes what it
// made there, wherever that folder has gone.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/buffered_output_file.h"
#include "core/file_system.h"
#include "posix/native_path.h"

namespace {

#ifdef O_PATH
// A folder is only ever a place to make things relative to: no read permission needed.
constexpr int HeldFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int HeldFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Held folders beyond this are closed, the least recently used first, and opened again when
// needed; what each one was is kept, so a folder put in the place of a closed one is refused.
constexpr std::size_t MostHeldFolders = 256;

struct Identity {
    dev_t device;
    ino_t inode;
};

Identity IdentityOf(const struct stat& status) { return Identity{status.st_dev, status.st_ino}; }

bool Same(const Identity& identity, const struct stat& status) {
    return identity.device == status.st_dev && identity.inode == status.st_ino;
}

struct HeldFolder {
    int descriptor;  // -1 while closed
    Identity identity;
    uint64_t lastUse;
};

struct ConfinedDisk {
    FileSystem table;  // its context is this record
    int anchor;        // the user's folder, the deepest level of the output folder that existed
    bool anchorAbsolute;
    std::vector<std::string> anchorLevels;
    // Folders below the anchor that the run made or entered, by their path below it.
    std::unordered_map<std::string, HeldFolder> folders;
    // Files the run created or moved, by their path below the anchor: a rollback removes these
    // and nothing else of the same name.
    std::unordered_map<std::string, Identity> files;
    std::size_t heldCount;
    uint64_t clock;
};

ConfinedDisk* DiskOf(const FileSystem* self) { return static_cast<ConfinedDisk*>(self->context); }

enum class Place { Outside, AtOrAbove, Below };

struct Located {
    Place place = Place::Outside;
    std::vector<std::string> levels;  // below the anchor; the last is the item's own name
    // How the path ends: a file's name ends without a separator, and "x/." names no new item.
    bool endsWithSeparator = false;
    bool endsWithDot = false;
};

// The levels of a path in the system's form; empty levels and "." are no levels.
std::vector<std::string> LevelsOf(const char* native) {
    std::vector<std::string> levels;
    const char* at = native;
    while (*at != '\0') {
        while (*at == '/') ++at;
        const char* end = at;
        while (*end != '\0' && *end != '/') ++end;
        if (end != at && !(end - at == 1 && *at == '.')) levels.emplace_back(at, end);
        at = end;
    }
    return levels;
}

Located Locate(const ConfinedDisk* disk, const char* path) {
    Located located;
    char native[NativePathSize];
    if (!ToNativePath(path, native) || (native[0] == '/') != disk->anchorAbsolute) {
        return located;
    }
    std::vector<std::string> levels = LevelsOf(native);
    std::size_t end = std::strlen(native);
    located.endsWithSeparator = end > 0 && native[end - 1] == '/';
    while (end > 0 && native[end - 1] == '/') --end;
    located.endsWithDot = end > 0 && native[end - 1] == '.' && (end == 1 || native[end - 2] == '/');
    const std::size_t anchorCount = disk->anchorLevels.size();
    for (std::size_t i = 0; i < anchorCount && i < levels.size(); ++i) {
        if (levels[i] != disk->anchorLevels[i]) return located;
    }
    if (levels.size() <= anchorCount) {
        located.place = Place::AtOrAbove;
        return located;
    }
    levels.erase(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(anchorCount));
    for (const std::string& level : levels) {
        if (level == "..") return located;  // below the anchor only
    }
    located.place = Place::Below;
    located.levels = std::move(levels);
    return located;
}

// A path below the anchor that names an item of its own, as a call that makes, removes or
// renames one needs: "x/." and, for a file, "x/" name none; errno says why not.
bool NamesItem(const Located& located, bool isFile) {
    if (located.place != Place::Below) {
        errno = located.place == Place::AtOrAbove ? EEXIST : EPERM;
        return false;
    }
    if (located.endsWithDot || (isFile && located.endsWithSeparator)) {
        errno = located.endsWithDot ? EINVAL : EISDIR;
        return false;
    }
    return true;
}

std::string KeyOf(const std::vector<std::string>& levels, std::size_t count) {
    std::string key;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) key += '/';
        key += levels[i];
    }
    return key;
}

void CloseLeastRecentlyUsed(ConfinedDisk* disk, const std::string& keep) {
    HeldFolder* oldest = nullptr;
    for (auto& [key, folder] : disk->folders) {
        if (folder.descriptor < 0 || key == keep) continue;
        if (oldest == nullptr || folder.lastUse < oldest->lastUse) oldest = &folder;
    }
    if (oldest == nullptr) return;
    close(oldest->descriptor);
    oldest->descriptor = -1;
    --disk->heldCount;
}

int OpenFolderAt(ConfinedDisk* disk, int parent, const std::string& name, const std::string& keep) {
    int descriptor = openat(parent, name.c_str(), HeldFolderFlags | O_NOFOLLOW);
    if (descriptor < 0 && (errno == EMFILE || errno == ENFILE) && disk->heldCount > 0) {
        CloseLeastRecentlyUsed(disk, keep);
        descriptor = openat(parent, name.c_str(), HeldFolderFlags | O_NOFOLLOW);
    }
    return descriptor;
}

// The descriptor of the folder made of the first `count` levels, opened and held on first use;
// -1 with errno set when a level is missing, no folder, a link, or not the folder it was.
int FolderDescriptor(ConfinedDisk* disk, const std::vector<std::string>& levels,
                     std::size_t count) {
    if (count == 0) return disk->anchor;
    const std::string key = KeyOf(levels, count);
    const auto known = disk->folders.find(key);
    if (known != disk->folders.end() && known->second.descriptor >= 0) {
        known->second.lastUse = ++disk->clock;
        return known->second.descriptor;
    }
    const int parent = FolderDescriptor(disk, levels, count - 1);
    if (parent < 0) return -1;
    const int descriptor = OpenFolderAt(disk, parent, levels[count - 1], KeyOf(levels, count - 1));
    if (descriptor < 0) return -1;
    struct stat status;
    if (fstat(descriptor, &status) != 0 ||
        (known != disk->folders.end() && !Same(known->second.identity, status))) {
        close(descriptor);
        errno = ESTALE;  // another folder stands where the run's was
        return -1;
    }
    disk->folders[key] = HeldFolder{descriptor, IdentityOf(status), ++disk->clock};
    if (++disk->heldCount > MostHeldFolders) CloseLeastRecentlyUsed(disk, key);
    return descriptor;
}

int ParentDescriptor(ConfinedDisk* disk, const Located& located) {
    return FolderDescriptor(disk, located.levels, located.levels.size() - 1);
}

const char* OwnName(const Located& located) { return located.levels.back().c_str(); }

// The name under which `identity` is in the folder now (the run's item, renamed by someone
// else); empty when it is not there.
std::string NameOfIdentity(int folder, const Identity& identity) {
    const int readable = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0) return std::string();
    DIR* listing = fdopendir(readable);
    if (listing == nullptr) {
        close(readable);
        return std::string();
    }
    std::string found;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        struct stat status;
        if (fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            Same(identity, status)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
}

// The name in `folder` that holds the run's item `identity`: its own name while it is there,
// else the name it was renamed to; empty when it is gone from the folder.
std::string CurrentName(int folder, const char* name, const Identity& identity) {
    struct stat status;
    if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && Same(identity, status)) {
        return name;
    }
    return NameOfIdentity(folder, identity);
}

bool CreateDirectoryConfined(const FileSystem* self, const char* path) {
    ConfinedDisk* disk = DiskOf(self);
    const Located located = Locate(disk, path);
    if (!NamesItem(located, false)) return false;
    const int parent = ParentDescriptor(disk, located);
    if (parent < 0 || mkdirat(parent, OwnName(located), 0777) != 0) return false;
    // Held from now on: a link put in its place later is never entered.
    FolderDescriptor(disk, located.levels, located.levels.size());
    return true;
}

bool RemoveDirectoryConfined(const FileSystem* self, const char* path) {
    ConfinedDisk* disk = DiskOf(self);
    const Located located = Locate(disk, path);
    if (!NamesItem(located, false)) return false;  // never the user's own folder
    const int parent = ParentDescriptor(disk, located);
    if (parent < 0) return false;
    std::string name = OwnName(located);
    const auto held = disk->folders.find(KeyOf(located.levels, located.levels.size()));
    if (held != disk->folders.end()) {
        name = CurrentName(parent, name.c_str(), held->second.identity);
        if (held->second.descriptor >= 0) {
            close(held->second.descriptor);
            --disk->heldCount;
        }
        disk->folders.erase(held);
        if (name.empty()) return false;
    }
    // A link in its place is no directory: the call fails rather than follow it.
    return unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

OutputFile* OpenFileForWritingConfined(const FileSystem* self, const char* path) {
    ConfinedDisk* disk = DiskOf(self);
    const Located located = Locate(disk, path);
    if (!NamesItem(located, true)) return nullptr;
    const int parent = ParentDescriptor(disk, located);
    if (parent < 0) return nullptr;
    struct stat status;
    OutputFile* file = CreateBufferedOutputFileAt(parent, OwnName(located), &status);
    if (file == nullptr && (errno == EMFILE || errno == ENFILE) && disk->heldCount > 0) {
        CloseLeastRecentlyUsed(disk, KeyOf(located.levels, located.levels.size() - 1));
        file = CreateBufferedOutputFileAt(parent, OwnName(located), &status);
    }
    if (file != nullptr)
        disk->files[KeyOf(located.levels, located.levels.size())] = IdentityOf(status);
    return file;
}

std::size_t WriteFileConfined(const FileSystem*, OutputFile* file, const uint8_t* bytes,
                              std::size_t count) {
    return WriteBufferedOutput(file, bytes, count);
}

bool CloseFileConfined(const FileSystem*, OutputFile* file) {
    return CloseBufferedOutputFile(file);
}

bool DeleteFileConfined(const FileSystem* self, const char* path) {
    ConfinedDisk* disk = DiskOf(self);
    const Located located = Locate(disk, path);
    if (!NamesItem(located, true)) return false;
    const int parent = ParentDescriptor(disk, located);
    if (parent < 0) return false;
    const std::string key = KeyOf(located.levels, located.levels.size());
    std::string name = OwnName(located);
    const auto known = disk->files.find(key);
    if (known != disk->files.end()) {
        name = CurrentName(parent, name.c_str(), known->second);
        if (name.empty()) return false;  // not in its folder any more: nothing of ours to delete
    }
    struct stat status;
    if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(status.st_mode) || unlinkat(parent, name.c_str(), 0) != 0) {
        return false;
    }
    if (known != disk->files.end()) disk->files.erase(known);
    return true;
}

bool PathExistsConfined(const FileSystem* self, const char* path) {
    ConfinedDisk* disk = DiskOf(self);
    const Located located = Locate(disk, path);
    struct stat status;
    char native[NativePathSize];
    switch (located.place) {
        case Place::Below: {
            // "x/" and "x/." are there only as a folder.
            if (located.endsWithSeparator || located.endsWithDot) {
                return FolderDescriptor(disk, located.levels, located.levels.size()) >= 0;
            }
            const int parent = ParentDescriptor(disk, located);
            return parent >= 0 &&
                   fstatat(parent, OwnName(located), &status, AT_SYMLINK_NOFOLLOW) == 0;
        }
        case Place::AtOrAbove:
            return ToNativePath(path, native) && stat(native, &status) == 0;
        default:
            return ToNativePath(path, native) && lstat(native, &status) == 0;
    }
}

bool DirectoryExistsConfined(const FileSystem* self, const char* path) {
    ConfinedDisk* disk = DiskOf(self);
    const Located located = Locate(disk, path);
    if (located.place == Place::Below) {
        // Entered and held from this first look on, as a folder the run made.
        return FolderDescriptor(disk, located.levels, located.levels.size()) >= 0;
    }
    char native[NativePathSize];
    struct stat status;
    return ToNativePath(path, native) && stat(native, &status) == 0 && S_ISDIR(status.st_mode);
}

bool RenameFileConfined(const FileSystem* self, const char* from, const char* to) {
    ConfinedDisk* disk = DiskOf(self);
    const Located source = Locate(disk, from);
    const Located target = Locate(disk, to);
    if (!NamesItem(source, true) || !NamesItem(target, true)) return false;
    const int sourceFolder = ParentDescriptor(disk, source);
    const int targetFolder = ParentDescriptor(disk, target);
    const std::string sourceKey = KeyOf(source.levels, source.levels.size());
    std::string name = OwnName(source);
    const auto known = disk->files.find(sourceKey);
    if (sourceFolder >= 0 && known != disk->files.end()) {
        name = CurrentName(sourceFolder, name.c_str(), known->second);
        if (name.empty()) return false;
    }
    if (sourceFolder < 0 || targetFolder < 0 ||
        !RenameWithoutReplacing(sourceFolder, name.c_str(), targetFolder, OwnName(target))) {
        return false;
    }
    // Whatever was moved is the run's to delete or put back: by what it is, not by its name.
    struct stat status;
    const std::string targetKey = KeyOf(target.levels, target.levels.size());
    if (fstatat(targetFolder, OwnName(target), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        disk->files[targetKey] = IdentityOf(status);
    }
    disk->files.erase(sourceKey);
    return true;
}

// The journal is a file of the run's like the others: made or opened relative to its held
// folder, never through a link.
JournalFile* OpenJournalConfined(const FileSystem* self, const char* path, bool createNew,
                                 JournalOpening* outcome) {
    ConfinedDisk* disk = DiskOf(self);
    const Located located = Locate(disk, path);
    *outcome = JournalFailed;
    if (!NamesItem(located, true)) return nullptr;
    const int parent = ParentDescriptor(disk, located);
    if (parent < 0) return nullptr;
    return OpenJournalAt(parent, OwnName(located), createNew, outcome);
}

bool FlushFileConfined(const FileSystem* self, const char* path) {
    ConfinedDisk* disk = DiskOf(self);
    const Located located = Locate(disk, path);
    if (!NamesItem(located, true)) return false;
    const int parent = ParentDescriptor(disk, located);
    return parent >= 0 && FlushFileAt(parent, OwnName(located));
}

bool NameAsSeenConfined(const FileSystem*, const char* name, char* text, std::size_t size) {
    return NameAsBytes(name, text, size);
}

// The deepest level of `native` that is a folder now ("." or "/" when none is), as levels.
std::size_t ExistingLevels(bool absolute, const std::vector<std::string>& levels,
                           std::string* folder) {
    for (std::size_t count = levels.size();; --count) {
        std::string candidate = absolute ? "/" : (count == 0 ? "." : "");
        for (std::size_t i = 0; i < count; ++i) {
            if (i != 0) candidate += '/';
            candidate += levels[i];
        }
        struct stat status;
        if (count == 0 || (stat(candidate.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
            *folder = candidate;
            return count;
        }
    }
}

}  // namespace

FileSystem* OpenConfinedFileSystem(const char* outputDirectory) {
    char native[NativePathSize];
    if (!ToNativePath(outputDirectory, native)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    const bool absolute = native[0] == '/';
    std::vector<std::string> levels = LevelsOf(native);
    std::string folder;
    const std::size_t existing = ExistingLevels(absolute, levels, &folder);
    // The user's folder as the user named it: links in it are the user's own.
    const int anchor = open(folder.c_str(), HeldFolderFlags);
    if (anchor < 0) return nullptr;
    ConfinedDisk* disk = new (std::nothrow) ConfinedDisk{};
    if (disk == nullptr) {
        close(anchor);
        errno = ENOMEM;
        return nullptr;
    }
    disk->table = FileSystem{
        .createDirectory = CreateDirectoryConfined,
        .removeDirectory = RemoveDirectoryConfined,
        .openFileForWriting = OpenFileForWritingConfined,
        .writeFile = WriteFileConfined,
        .closeFile = CloseFileConfined,
        .deleteFile = DeleteFileConfined,
        .pathExists = PathExistsConfined,
        .directoryExists = DirectoryExistsConfined,
        .renameFile = RenameFileConfined,
        .nameAsSeen = NameAsSeenConfined,
        .reservesDeviceNames = false,
        .readZoneMark = ReadNoZoneMark,
        .writeZoneMark = WriteNoZoneMark,
        .deleteZoneMark = DeleteNoZoneMark,
        .context = disk,
        .openJournal = OpenJournalConfined,
        .readJournal = ReadJournalFile,
        .appendJournal = AppendJournalFile,
        .flushJournal = FlushJournalFile,
        .closeJournal = CloseJournalFile,
        .flushFile = FlushFileConfined,
        .setHidden = SetNoHidden,
    };
    disk->anchor = anchor;
    disk->anchorAbsolute = absolute;
    levels.resize(existing);
    disk->anchorLevels = std::move(levels);
    return &disk->table;
}

void CloseConfinedFileSystem(FileSystem* fileSystem) {
    if (fileSystem == nullptr) return;
    ConfinedDisk* disk = DiskOf(fileSystem);
    for (auto& [key, folder] : disk->folders) {
        if (folder.descriptor >= 0) close(folder.descriptor);
    }
    close(disk->anchor);
    delete disk;
}
