#pragma once

// A new output folder: the user may name a folder that does not exist yet. Before the
// passphrase is read the dialog asks whether it can be made at all; once the passphrase has
// been accepted the run makes its missing levels, top down, each recorded on the run's list
// so that a failed or cancelled run removes it again. Levels are separated by '\\' or '/';
// the root of a path (a drive "C:\", a share "\\server\share\", a leading separator) is no
// level of its own.

#include <cstddef>

#include "base/status_codes.h"
#include "core/created_items.h"
#include "core/file_system.h"

// The length in bytes of the character at `at` (1, or 2 for a double-byte character of the
// system's code page: its second byte may be the value of '\\'). Null: every byte is one
// character, as in the portable build.
using CharacterStep = std::size_t (*)(const char* at);

// A 260-character path has at most this many levels.
constexpr std::size_t MaxFolderLevels = 130;

struct FolderLevels {
    std::size_t rootLength;  // length of the root ("C:\"); 0 for a relative path
    std::size_t count;
    std::size_t ends[MaxFolderLevels];  // length of the path up to the end of each level
};

// Splits path into its root and levels: "C:\out\new\" gives the root "C:\" and the levels
// "C:\out" and "C:\out\new". Separators in a row count as one; a trailing one is no level.
// False when the path has more than MaxFolderLevels levels.
bool SplitFolderLevels(const char* path, FolderLevels* levels, CharacterStep step = nullptr);

// What a path names on disk.
enum class PathKind { Missing, Directory, Other };
using PathKindQuery = PathKind (*)(const char* path);

// True when path names a folder that exists or can be made: its deepest existing level (its
// root when no level exists; the current folder for a relative path) is a directory, and
// every level below it has a name a folder can be given (no characters Windows refuses, no
// device name, no "..", no trailing dot or space). False for an empty path or one of 260
// characters or more. kindOf is asked about the levels from the deepest up.
bool CanMakeFolder(const char* path, PathKindQuery kindOf, CharacterStep step = nullptr);

// Makes every level of path that does not exist, top down, and records each one it made on
// list. Returns 0 when the folder is there afterwards; ErrorCannotCreateFile when a level
// cannot be made (failedLevel, at least PathBufferSize bytes, then holds that level);
// ErrorOutOfMemory when a level made cannot be recorded (it is removed again). The levels made
// before a failure stay on the list: the caller's rollback removes them.
Status MakeOutputFolder(const char* path, CreatedItemList* list, const FileSystem* fileSystem,
                        char* failedLevel, CharacterStep step = nullptr);
