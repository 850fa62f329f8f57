// The run's disk on the NT family: each folder below the user's is held open, from the moment
// the run makes or first enters it until the run is over, without FILE_SHARE_DELETE. Nothing
// can rename, delete or replace a held folder meanwhile, so the paths the run goes through
// keep naming the folders it checked, and none of them is a link: a folder that turns out to
// be a junction or a symbolic link is refused, never entered. The file opened last stays held
// too until the next call, so that its mark is written to that very file. Windows 95, 98 and Me
// have no links: there nothing is held.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "base/path_buffer_size.h"
#include "base/secure_wipe.h"
#include "core/file_system.h"
#include "win32/ansi_code_page.h"
#include "win32/run_folders.h"
#include "win32/windows_family.h"

namespace {

struct HeldFolder {
    HANDLE handle;
    HeldFolder* next;
    char path[PathBufferSize];
};

struct RunFolders {
    FileSystem table;  // the platform's, with this record as its context
    // The user's folder: the output folder's deepest level that existed, without a separator.
    char user[PathBufferSize];
    std::size_t userLength;
    HeldFolder* folders;  // newest first
    // The folder of the last call that changed something, every level of it held: the next
    // call in the same folder, the usual case, need not look for them again.
    char lastFolder[PathBufferSize];
    HANDLE lastFile;  // the file opened last, until the next call
    bool holds;       // the NT family: folders can be held
};

RunFolders* FoldersOf(const FileSystem* self) { return static_cast<RunFolders*>(self->context); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The first `length` bytes of a and b are the same (neither may end before).
bool SameStart(const char* a, const char* b, std::size_t length) {
    for (std::size_t at = 0; at < length; ++at) {
        if (a[at] != b[at]) return false;
    }
    return true;
}

// Below the user's folder, spelled as the output folder is: where the run makes its own folders
// and files. Whatever else the user names (a file picked elsewhere in the Save-As dialog) is
// the user's own choice.
bool IsBelow(const RunFolders* folders, const char* path) {
    const std::size_t length = folders->userLength;
    return length != 0 && std::strlen(path) > length + 1 &&
           SameStart(path, folders->user, length) && IsSeparator(path[length]);
}

void FreeHeld(HeldFolder* folder) {
    if (folder->handle != INVALID_HANDLE_VALUE) CloseHandle(folder->handle);
    SecureWipe(folder, sizeof *folder);  // an archive's name
    std::free(folder);
}

// Holds the folder named by the first `length` characters of path, once.
bool Hold(RunFolders* folders, const char* path, std::size_t length) {
    HeldFolder* folder = static_cast<HeldFolder*>(std::calloc(1, sizeof(HeldFolder)));
    if (folder == nullptr) return false;
    std::memcpy(folder->path, path, length);
    for (const HeldFolder* held = folders->folders; held != nullptr; held = held->next) {
        if (std::strcmp(held->path, folder->path) == 0) {
            folder->handle = INVALID_HANDLE_VALUE;
            FreeHeld(folder);
            return true;
        }
    }
    folder->handle = CreateFileA(
        folder->path, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // Asked by path once held: the name cannot pass to anything else any more.
    const DWORD attributes = GetFileAttributesA(folder->path);
    if (folder->handle == INVALID_HANDLE_VALUE ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            FILE_ATTRIBUTE_DIRECTORY) {
        FreeHeld(folder);
        return false;
    }
    folder->next = folders->folders;
    folders->folders = folder;
    return true;
}

// Holds every level of path from the user's folder down to `end` (exclusive).
bool HoldLevels(RunFolders* folders, const char* path, std::size_t end) {
    if (!folders->holds || !IsBelow(folders, path)) return true;
    bool afterSeparator = true;  // by characters: the trail byte of one can be '\\'
    for (std::size_t at = folders->userLength + 1; at < end;) {
        const bool separator = IsSeparator(path[at]);
        if (separator && !afterSeparator && !Hold(folders, path, at)) return false;
        afterSeparator = separator;
        const std::size_t step = AnsiCharacterLength(path + at);
        at += step != 0 ? step : 1;
    }
    return end == std::strlen(path) ? Hold(folders, path, end) : true;
}

// The deepest level of path that is a folder now becomes the user's folder.
void FindUserFolder(RunFolders* folders, const char* path) {
    char* level = folders->user;
    lstrcpynA(level, path, PathBufferSize);
    for (std::size_t length = std::strlen(level); length > 0; --length) {
        if (!(IsSeparator(path[length]) || path[length] == '\0') || IsSeparator(path[length - 1])) {
            continue;
        }
        level[length] = '\0';
        const DWORD attributes = GetFileAttributesA(level);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            folders->userLength = length;
            return;
        }
    }
}

}  // namespace

bool ReadyToChange(const FileSystem* self, const char* path) {
    RunFolders* folders = FoldersOf(self);
    if (folders == nullptr) return true;
    if (folders->lastFile != INVALID_HANDLE_VALUE) CloseHandle(folders->lastFile);
    folders->lastFile = INVALID_HANDLE_VALUE;
    // The folder part, found by characters: a trail byte can be '\\'.
    std::size_t end = 0;
    for (std::size_t at = 0; path[at] != '\0';) {
        const std::size_t step = AnsiCharacterLength(path + at);
        if (IsSeparator(path[at])) end = at + 1;
        at += step != 0 ? step : 1;
    }
    if (end < PathBufferSize && std::strlen(folders->lastFolder) == end &&
        SameStart(folders->lastFolder, path, end)) {
        return true;
    }
    if (!HoldLevels(folders, path, end)) return false;
    lstrcpynA(folders->lastFolder, path, static_cast<int>(end + 1));
    return true;
}

bool HoldFolder(const FileSystem* self, const char* path) {
    RunFolders* folders = FoldersOf(self);
    return folders == nullptr || HoldLevels(folders, path, std::strlen(path));
}

void ReleaseFolder(const FileSystem* self, const char* path) {
    RunFolders* folders = FoldersOf(self);
    if (folders == nullptr) return;
    folders->lastFolder[0] = '\0';
    for (HeldFolder** link = &folders->folders; *link != nullptr; link = &(*link)->next) {
        HeldFolder* folder = *link;
        if (std::strcmp(folder->path, path) != 0) continue;
        *link = folder->next;
        FreeHeld(folder);
        return;
    }
}

HANDLE* FilePin(const FileSystem* self) {
    RunFolders* folders = FoldersOf(self);
    return folders != nullptr ? &folders->lastFile : nullptr;
}

FileSystem* OpenConfinedFileSystem(const char* outputDirectory) {
    RunFolders* folders = static_cast<RunFolders*>(std::calloc(1, sizeof(RunFolders)));
    if (folders == nullptr) return nullptr;
    folders->table = PlatformFileSystem;
    folders->table.context = folders;
    folders->lastFile = INVALID_HANDLE_VALUE;
    folders->holds = IsWindowsNt();
    FindUserFolder(folders, outputDirectory);
    return &folders->table;
}

void CloseConfinedFileSystem(FileSystem* fileSystem) {
    if (fileSystem == nullptr) return;
    RunFolders* folders = FoldersOf(fileSystem);
    ReadyToChange(fileSystem, "");  // lets the last file go
    while (folders->folders != nullptr) ReleaseFolder(fileSystem, folders->folders->path);
    SecureWipe(folders, sizeof *folders);
    std::free(folders);
}
