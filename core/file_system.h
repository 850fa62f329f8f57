#pragma once

// Everything the extraction core does to disk goes through this table, so the core stays
// portable and a test can put a failing disk underneath it. Paths are ANSI text below 260
// characters; both '\\' and '/' separate directory levels on every platform. Every function
// gets its own table first: a table that stands in front of another (a code-page conversion, a
// failing disk, a run's confined disk) finds what it needs in `context`. A table names every
// member (`.pathExists = ...`), nulls too: g++ warns of one left out (clang does not). The
// README's "A new disk call" lists every table a new member goes in.

#include <cstddef>
#include <cstdint>

struct OutputFile;   // an open output file; only the table's own functions look inside
struct JournalFile;  // the run's open journal (core/run_journal.h); likewise

// What openJournal found at the journal's path.
enum JournalOpening : int {
    JournalOpened,   // the journal is this process's until it is closed
    JournalTaken,    // a new one was asked for and something is at the path
    JournalMissing,  // an existing one was asked for and nothing is at the path
    JournalBusy,     // another process holds it: a run that is still going on
    JournalForeign,  // no plain file: a folder, a link, a device; nothing was opened
    JournalFailed,   // the system refused (errno or the last error says why)
};

struct FileSystem {
    // Creates one directory (its parent must exist). True only when this call created it:
    // false for a directory that was there already, a missing parent or any other failure.
    bool (*createDirectory)(const FileSystem* self, const char* path);
    // Removes an empty directory; false when it is not empty, missing, in use or a link.
    bool (*removeDirectory)(const FileSystem* self, const char* path);
    // Creates a new file for binary writing; null on failure, and when anything is at the path
    // already (a file, a folder, a link, dangling or not): nothing there is opened or followed.
    OutputFile* (*openFileForWriting)(const FileSystem* self, const char* path);
    // Writes count bytes (buffered); returns how many were written, fewer only when writing
    // failed.
    std::size_t (*writeFile)(const FileSystem* self, OutputFile* file, const uint8_t* bytes,
                             std::size_t count);
    // Flushes and closes; false when buffered bytes could not be written. The file is closed
    // either way.
    bool (*closeFile)(const FileSystem* self, OutputFile* file);
    // Deletes a file, a read-only one too; false when it is missing, a directory or in use. A
    // link is deleted itself, never what it points to.
    bool (*deleteFile)(const FileSystem* self, const char* path);
    // True when anything is at the path: a file, a directory, a link (a dangling one too).
    bool (*pathExists)(const FileSystem* self, const char* path);
    // True only when a directory exists at the path (false for a file).
    bool (*directoryExists)(const FileSystem* self, const char* path);
    // Renames a file (or a link, itself) within its folder; false when `from` is a directory,
    // anything is at `to` (it is never replaced) or the move fails.
    bool (*renameFile)(const FileSystem* self, const char* from, const char* to);
    // A record name as this file system will see it, into `text` (`size` bytes, zero at the
    // end): UTF-8 after the conversion it applies to paths, or the bytes as they are where the
    // system takes bytes. False when the bytes are not a complete, valid text of the code page
    // it reads them in, or the text does not fit. Null in a table that takes bytes as they are.
    // The name checks run on this text, since a converted name can hold separators and dots
    // that its bytes do not show, and a byte like '\\' can be part of a character.
    bool (*nameAsSeen)(const FileSystem* self, const char* name, char* text, std::size_t size);
    // True when a device name (CON, aux.c, COM1.log) opens the device rather than a file, as on
    // Windows; elsewhere such a name is a file like any other.
    bool reservesDeviceNames;

    // The mark a download carries: the Zone.Identifier stream of a file. Where there are no
    // streams (Windows 95/98/Me, FAT, POSIX) a file has no mark and none can be written.
    //
    // Reads the mark of the file at path into buffer and returns its size in bytes; a number
    // above capacity (buffer untouched) when it is larger; 0 when the file has no mark or it
    // cannot be read.
    std::size_t (*readZoneMark)(const FileSystem* self, const char* path, uint8_t* buffer,
                                std::size_t capacity);
    // Gives the file at path the mark `bytes`, replacing any it had; true only when every byte
    // was written. A failed write may leave part of it: deleteZoneMark removes that.
    bool (*writeZoneMark)(const FileSystem* self, const char* path, const uint8_t* bytes,
                          std::size_t count);
    // Removes the mark of the file at path, leaving the file; false when there was none.
    bool (*deleteZoneMark)(const FileSystem* self, const char* path);

    // What the table's functions need besides the path: the table behind it, a run's held
    // folders. Null for the platform's own table.
    void* context;

    // The run's journal: one file of the output folder (core/run_journal.h). A table without
    // these (null) keeps no journal.
    //
    // Opens the journal at path for reading and appending: made new (createNew; nothing that
    // is there is opened or followed; hidden where files can be) or the one there (never
    // through a link). It is held until it is closed so that no other process opens it, by a
    // hold that ends with the process however it ends. Null, with *outcome saying why, when it
    // cannot be.
    JournalFile* (*openJournal)(const FileSystem* self, const char* path, bool createNew,
                                JournalOpening* outcome);
    // Reads up to capacity bytes on from the last read; 0 at the end or on failure.
    std::size_t (*readJournal)(const FileSystem* self, JournalFile* journal, uint8_t* buffer,
                               std::size_t capacity);
    // Appends count bytes in one call to the system, buffered nowhere in the process: a process
    // killed right after loses none of them. False when not all were written.
    bool (*appendJournal)(const FileSystem* self, JournalFile* journal, const uint8_t* bytes,
                          std::size_t count);
    // Puts what was appended on the disk itself (fsync, FlushFileBuffers), the journal's entry
    // in its folder too.
    bool (*flushJournal)(const FileSystem* self, JournalFile* journal);
    // Closes the journal; with `remove` it is deleted too (only the file this process opened).
    void (*closeJournal)(const FileSystem* self, JournalFile* journal, bool remove);
    // Puts the file at path on the disk itself, with its entry in its folder; false when it
    // cannot be (the bytes may then be in memory only).
    bool (*flushFile)(const FileSystem* self, const char* path);
    // Sets (or clears) the hidden attribute of the file at path; true only when this changed
    // it. Where files have no such attribute, false.
    bool (*setHidden)(const FileSystem* self, const char* path, bool hidden);
};

// The table of the platform the program was built for: the ANSI Win32 calls on Windows,
// POSIX elsewhere. Each call goes through the path as it stands; a run's writes go through
// OpenConfinedFileSystem instead.
extern const FileSystem PlatformFileSystem;

// The platform's disk for one run into `outputDirectory`: the folders of the run are held
// open from the moment it makes or first enters them, so that nothing put in their place
// while the run goes on (a link, another folder) is written through, and a rollback removes
// what the run made wherever it has been moved, never anything through a link.
// - The deepest level of outputDirectory that exists when it is opened is the user's folder
//   (links and all, as the user named it); every level below it, the output folder's own
//   missing levels included, is made and entered without following a link.
// - Paths outside that folder are refused by every call that changes something (false or
//   null); the queries answer for them as the platform's table does.
// - Windows 95, 98 and Me have no links: there it is the platform's table.
// Null when the folder cannot be opened (errno or the last error says why) or memory is short.
FileSystem* OpenConfinedFileSystem(const char* outputDirectory);

// Releases every folder held and the table; null is allowed.
void CloseConfinedFileSystem(FileSystem* fileSystem);
