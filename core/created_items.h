#pragma once

// What a run has created on disk, newest first, so that a failed run can remove it again.

#include "core/file_system.h"
#include "core/status_codes.h"

struct CreatedItem {
    char* path;         // full path exactly as created; a heap copy owned by the node
    bool isDirectory;   // true for a directory, false for a file
    CreatedItem* next;  // the next older item, or null
};

struct CreatedItemList {
    CreatedItem* head;  // the newest item; null when empty
};

// Puts a copy of path at the front of the list. ErrorOutOfMemory (nothing recorded) when the
// node or the copy cannot be allocated.
Status RecordCreatedItem(CreatedItemList* list, const char* path, bool isDirectory);

// Deletes every item, newest first: files are deleted and directories removed (only an empty
// directory goes), every failure ignored. Each path is overwritten with zeros before it is
// freed; the list is empty afterwards.
void RollBackCreatedItems(CreatedItemList* list,
                          const FileSystem* fileSystem = &PlatformFileSystem);

// Frees the list of a successful run without touching the disk, wiping each path first.
void DropCreatedItems(CreatedItemList* list);
