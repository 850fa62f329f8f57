#include "core/output_folder.h"

#include <cstring>

#include "base/path_buffer_size.h"
#include "core/record_name.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t SkipSeparators(const char* path, std::size_t at) {
    while (IsSeparator(path[at])) ++at;
    return at;
}

std::size_t CharacterLength(const char* at, CharacterStep step) {
    const std::size_t length = step != nullptr ? step(at) : 1;
    return length != 0 ? length : 1;
}

std::size_t SkipName(const char* path, std::size_t at, CharacterStep step) {
    while (path[at] != '\0' && !IsSeparator(path[at])) at += CharacterLength(path + at, step);
    return at;
}

// "C:" and a separator, "\\server\share" and a separator, or one leading separator.
std::size_t RootLength(const char* path, CharacterStep step) {
    if (path[0] != '\0' && path[1] == ':') return SkipSeparators(path, 2);
    if (IsSeparator(path[0]) && IsSeparator(path[1])) {
        const std::size_t server = SkipName(path, SkipSeparators(path, 2), step);
        return SkipSeparators(path, SkipName(path, SkipSeparators(path, server), step));
    }
    return SkipSeparators(path, 0);
}

// A name a new folder can be given, and that Windows keeps as written.
bool IsNameForNewFolder(const char* name, std::size_t length, CharacterStep step) {
    if (length == 0 || name[length - 1] == '.' || name[length - 1] == ' ') return false;
    char copy[PathBufferSize] = {};
    std::memcpy(copy, name, length);
    // The second byte of a double-byte character may look like '|'.
    for (std::size_t i = 0; i < length; i += CharacterLength(name + i, step)) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) return false;
    }
    return IsSafeRecordName(copy);  // device names, "..", dots alone
}

// The path up to `length`, into copy (PathBufferSize bytes).
void CopyPrefix(const char* path, std::size_t length, char* copy) {
    std::memcpy(copy, path, length);
    copy[length] = '\0';
}

}  // namespace

bool SplitFolderLevels(const char* path, FolderLevels* levels, CharacterStep step) {
    levels->rootLength = RootLength(path, step);
    levels->count = 0;
    for (std::size_t at = levels->rootLength; path[at] != '\0'; at = SkipSeparators(path, at)) {
        if (levels->count == MaxFolderLevels) return false;
        at = SkipName(path, at, step);
        levels->ends[levels->count++] = at;
    }
    return true;
}

bool CanMakeFolder(const char* path, PathKindQuery kindOf, CharacterStep step) {
    const std::size_t length = std::strlen(path);
    FolderLevels levels;
    if (length == 0 || length >= PathBufferSize || !SplitFolderLevels(path, &levels, step)) {
        return false;
    }
    char prefix[PathBufferSize];
    // The deepest level that is there; below it every level is to be made.
    std::size_t existing = levels.count;
    PathKind kind = PathKind::Missing;
    while (existing > 0 && kind == PathKind::Missing) {
        --existing;
        CopyPrefix(path, levels.ends[existing], prefix);
        kind = kindOf(prefix);
        if (kind != PathKind::Missing) ++existing;
    }
    if (kind == PathKind::Missing && levels.rootLength > 0) {
        CopyPrefix(path, levels.rootLength, prefix);
        kind = kindOf(prefix);  // no such drive or share
    } else if (kind == PathKind::Missing) {
        kind = PathKind::Directory;  // relative: below the current folder
    }
    if (kind != PathKind::Directory) return false;
    for (std::size_t level = existing; level < levels.count; ++level) {
        const std::size_t start =
            level == 0 ? levels.rootLength : SkipSeparators(path, levels.ends[level - 1]);
        if (!IsNameForNewFolder(path + start, levels.ends[level] - start, step)) return false;
    }
    return true;
}

Status MakeOutputFolder(const char* path, CreatedItemList* list, const FileSystem* fileSystem,
                        char* failedLevel, CharacterStep step) {
    FolderLevels levels;
    if (std::strlen(path) >= PathBufferSize || !SplitFolderLevels(path, &levels, step)) {
        failedLevel[0] = '\0';
        return ErrorCannotCreateFile;
    }
    char level[PathBufferSize];
    for (std::size_t i = 0; i < levels.count; ++i) {
        CopyPrefix(path, levels.ends[i], level);
        // A file of that name is no folder to go into: creating it fails and says so.
        if (fileSystem->directoryExists(fileSystem, level)) continue;
        if (!fileSystem->createDirectory(fileSystem, level)) {
            CopyPrefix(path, levels.ends[i], failedLevel);
            return ErrorCannotCreateFile;
        }
        const Status recorded = RecordCreatedItem(list, level, true);
        if (recorded != StatusOk) {
            fileSystem->removeDirectory(fileSystem, level);
            return recorded;
        }
    }
    return StatusOk;
}
