#pragma once

// The run's journal: a run killed at any moment (a power cut, End Process, kill -9) loses
// nothing of the user's, and the next run into the folder puts it back. Before each step that
// changes the folder the run appends a record of it to one file in the output folder, named
// JournalFileName; it is removed as the run's last step. A run that finds one there first
// settles what it describes. The journal holds names only: no contents, passphrases or keys.
//
// Format, version 1 (numbers little-endian):
//
//   Header, 16 bytes: "ZEMqraJ" and a zero byte; the version (32 bits); the code page the names
//   were converted from (32 bits; 0: they are the bytes the system's calls take). A later
//   release keeps reading every earlier version; a journal of a later version is left alone.
//
//   Records, back to back from the header to the end of the file:
//     kind     1 byte, one of JournalRecordKind; with JournalFullPaths set the names are full
//              paths, else names below the output folder (a renamed folder is still repaired)
//     names    as many as the kind says, each its bytes (1 to 259, no zero) and a zero byte
//     check    16 bits: Fletcher-16 of the record's bytes before it
//   Reading stops at the first record that does not check or does not end before the file:
//   a journal cut short or damaged counts as far as it can be read.
//
// What a record promises, and how a run that finds it settles it:
//   'D' folder, 'F' file: about to be made. Rolled back: the file is deleted (when it took the
//       place of a file moved aside, only while that copy still exists), the folder removed
//       when empty.
//   'A' name, copy: the user's file `name` is about to be moved to `copy` beside it; written
//       through to the disk before the move. Rolled back: the copy goes back to its name.
//   'H' the copy of the 'A' before was hidden by the run: it is shown again when put back.
//   'N' the step of the record before did not happen: that record counts no more.
//   'C' the run succeeded: what it made stays. Completed: each copy is deleted once the file
//       that replaced it is on the disk.
//   'E' the run is settled; the journal waits only to be removed.
// Every step of a repair can be done twice: a repair killed half way is simply done again.

#include <cstddef>
#include <cstdint>

#include "base/path_buffer_size.h"
#include "core/file_system.h"

// The journal's name in the output folder; the run never writes or replaces a file of it.
extern const char JournalFileName[];  // "~ZEMqra.jnl"

constexpr uint32_t JournalVersion = 1;

enum JournalRecordKind : uint8_t {
    RecordFolder = 'D',
    RecordFile = 'F',
    RecordAside = 'A',
    RecordHidden = 'H',
    RecordNotMade = 'N',
    RecordSucceeded = 'C',
    RecordEnded = 'E',
};
constexpr uint8_t JournalFullPaths = 0x80;

// One run's journal; zero-filled means none (every call then does nothing and succeeds).
struct RunJournal {
    const FileSystem* fileSystem;
    JournalFile* file;
    char folder[PathBufferSize];  // the output folder, ending with a separator
    std::size_t folderLength;
};

// What looking for an earlier run's journal found, or why the run cannot keep one.
enum JournalOutcome : int {
    JournalNoneFound,      // nothing to settle
    JournalRolledBack,     // an interrupted run was rolled back: its files removed, yours back
    JournalCompleted,      // an interrupted run had succeeded: it was finished
    JournalInUse,          // another run into this folder is going on
    JournalNotOurs,        // a file of that name that is no journal this version reads: left
    JournalOtherCodePage,  // its names are in another code page: settle it with that one
    JournalCannotWrite,    // the system refused (errno or the last error says why)
};

// Looks for a journal in outputDirectory (ending with a separator) and settles it through
// fileSystem, whose paths are in `codePage` (0: as the system takes them). A journal of another
// code page is left as it is: JournalOtherCodePage with that one in *journalCodePage.
JournalOutcome RepairRunJournal(const FileSystem* fileSystem, const char* outputDirectory,
                                uint32_t codePage, uint32_t* journalCodePage);

// Settles an earlier run's journal as RepairRunJournal does, then makes this run's, new: on
// JournalNoneFound, JournalRolledBack or JournalCompleted the journal is this run's (and says
// what was settled first); on any other outcome there is none.
JournalOutcome BeginRunJournal(RunJournal* journal, const FileSystem* fileSystem,
                               const char* outputDirectory, uint32_t codePage,
                               uint32_t* journalCodePage);

// Before a step: appends its record (RecordFolder, RecordFile, or RecordAside with the
// copy's path, which is then written through to the disk). False when it cannot be written:
// the step must not be taken.
bool JournalStep(RunJournal* journal, JournalRecordKind kind, const char* path,
                 const char* copyPath = nullptr);

// Appends a record without names (RecordNotMade, RecordHidden, RecordSucceeded), written
// through to the disk when `flush`; false when it cannot be written.
bool JournalMark(RunJournal* journal, JournalRecordKind kind, bool flush = false);

// The run is settled: appends RecordEnded, then closes and removes the journal.
void EndRunJournal(RunJournal* journal);

// The last component of path is the journal's name: no file of the archive replaces it.
bool NamesJournal(const char* path);
