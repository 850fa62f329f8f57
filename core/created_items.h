#pragma once

// What a run has created on disk, newest first, so that a failed run can remove it again.

#include "base/path_buffer_size.h"
#include "base/status_codes.h"
#include "core/file_system.h"
#include "core/run_journal.h"

struct CreatedItem {
    char* path;            // full path exactly as created; a heap copy owned by the node
    bool isDirectory;      // true for a directory, false for a file
    char* movedAsidePath;  // set for a file of the user's that was moved aside from `path`
    bool zoneMarked;       // this run wrote (or tried to write) the file's Zone.Identifier
    bool asideHidden;      // the run hid the moved-aside copy: shown again when put back
    CreatedItem* next;     // the next older item, or null
};

struct CreatedItemList {
    CreatedItem* head;    // the newest item; null when empty
    RunJournal* journal;  // where each step is written before it is taken; null: nowhere
    // The newest item made before the journal began (the output folder's own levels): a
    // rollback removes the journal, which lies in that folder, before it comes to them.
    CreatedItem* beforeJournal;
};

// From now on the list's steps are written to `journal`, which SettleCreatedItems ends.
void AttachRunJournal(CreatedItemList* list, RunJournal* journal);

// Puts a copy of path at the front of the list. ErrorOutOfMemory (nothing recorded) when the
// node or the copy cannot be allocated.
Status RecordCreatedItem(CreatedItemList* list, const char* path, bool isDirectory);

// The user agreed to replace the existing file at `path`: it is moved to a free name in the
// same folder rather than deleted, and the move is recorded, so that a failed run puts it back
// and only a successful one deletes it. ErrorCannotCreateFile (nothing changed) when no free
// name fits below 260 characters or the move fails; ErrorOutOfMemory when it cannot be
// recorded (the file is moved back). A directory is not moved: ErrorCannotCreateFile. When the
// file at `path` is one of this run's own moved-aside copies (the archive names a file like
// it), the copy moves on and its earlier record follows it. The move is in the list's journal
// (on the disk itself) before it is made, and the copy is hidden where files can be. The
// journal itself is never moved.
Status MoveAsideExistingFile(CreatedItemList* list, const char* path,
                             const FileSystem* fileSystem = &PlatformFileSystem);

// Deletes every item, newest first: files are deleted and directories removed (only an empty
// directory goes), every failure ignored. Each path is overwritten with zeros before it is
// freed; the list is empty afterwards. A file moved aside is moved back to its place (shown
// again if the run hid it). The list's journal is ended and removed last. The mark
// this run gave a file is deleted with it (where a stream is a file of its own, as under Wine,
// it would stay); no other mark is touched.
void RollBackCreatedItems(CreatedItemList* list,
                          const FileSystem* fileSystem = &PlatformFileSystem);

// Frees the list of a successful run, wiping each path first. What it created stays; the
// copies of replaced files that were moved aside are deleted, each only once the file that
// replaced it is on the disk itself (one that cannot be flushed keeps its copy, shown again).
// The list's journal records the success before the first copy goes, and is removed last.
void DropCreatedItems(CreatedItemList* list, const FileSystem* fileSystem = &PlatformFileSystem);

// How every run ends, whoever ran it; `status` is the run's. Non-zero, whatever its value (a
// handler's own answer included): the run is rolled back as RollBackCreatedItems does, newest
// first: what it made goes, each file with the mark this run wrote, and every file of the
// user's it moved aside is put back in its place. 0: the list is dropped as DropCreatedItems
// does: what the run made stays, marks and all, and the moved-aside copies of the files it
// replaced are deleted. Either way each path is overwritten with zeros before it is freed and
// the list is empty afterwards. A step the file system refuses is passed over and the walk goes
// on; nothing is reported, so the run's status stays the one to report.
void SettleCreatedItems(Status status, CreatedItemList* list,
                        const FileSystem* fileSystem = &PlatformFileSystem);
