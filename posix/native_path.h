#pragma once

// What the POSIX disk tables share: archive paths in the system's form, a rename that never
// replaces, names taken as bytes, and no streams.

#include <fcntl.h>

#include <cstddef>
#include <cstdint>

#include "core/file_system.h"

// The writer keeps archive paths below 260 bytes; a caller that turns them into another
// encoding first (the qra tool, code page to UTF-8) may make them longer, up to this.
constexpr std::size_t NativePathSize = 4096;

// Archive names separate levels with '\\'; the native system knows only '/'. False when the
// path does not fit.
bool ToNativePath(const char* path, char (&native)[NativePathSize]);

// Renames `from` (a file or a link, itself; never a directory) to `to` in one step that fails
// when anything is at `to`, a dangling link included, as the Windows call the table stands for
// does. Relative paths are taken from the folders `fromFolder` and `toFolder` (AT_FDCWD: the
// current folder).
bool RenameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

// Creates `name` in `folder` (AT_FDCWD: a path from the current folder) as a new file for
// buffered binary writing; null when anything is there already (a link is never followed) or
// it cannot be made. `identity`, when given, receives what the system says the new file is.
struct stat;
OutputFile* CreateBufferedOutputFileAt(int folder, const char* name, struct stat* identity);

// The system takes names as bytes: what it sees is what was stored.
bool NameAsBytes(const char* name, char* text, std::size_t size);

// POSIX files have no streams: no file carries a mark and none is written.
std::size_t ReadNoZoneMark(const FileSystem*, const char*, uint8_t*, std::size_t);
bool WriteNoZoneMark(const FileSystem*, const char*, const uint8_t*, std::size_t);
bool DeleteNoZoneMark(const FileSystem*, const char*);

// The run's journal on POSIX: `name` in `folder` (AT_FDCWD: a path from the current folder),
// opened without following a link and held by an exclusive flock, which ends with the process.
JournalFile* OpenJournalAt(int folder, const char* name, bool createNew, JournalOpening* outcome);
std::size_t ReadJournalFile(const FileSystem*, JournalFile* journal, uint8_t* buffer,
                            std::size_t capacity);
bool AppendJournalFile(const FileSystem*, JournalFile* journal, const uint8_t* bytes,
                       std::size_t count);
bool FlushJournalFile(const FileSystem*, JournalFile* journal);
// Removes only the file this journal is, wherever its folder has gone meanwhile.
void CloseJournalFile(const FileSystem*, JournalFile* journal, bool remove);

// fsync of `name` in `folder` (never through a link at its end) and of the folder.
bool FlushFileAt(int folder, const char* name);

// No hidden attribute on POSIX.
bool SetNoHidden(const FileSystem*, const char*, bool);
