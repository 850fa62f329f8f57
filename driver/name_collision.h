#pragma once

// Under which name a file is written when its name is taken: the Save-As dialog, and the
// overwrite prompt when the user picks an existing file there.

#include <windows.h>

#include "core/created_items.h"
#include "core/file_system.h"

// Copies proposedPath into chosenPath (260 characters) and resolves a clash from there.
// Returns true with the path to write in chosenPath, false when the user cancelled the
// Save-As dialog. A file the user agreed to overwrite is moved aside through `fileSystem` on
// `createdItems` (the run's, as the collision event carries them), so a failed run puts it back.
bool ResolveNameCollision(HWND owner, const char* title, const char* proposedPath, char* chosenPath,
                          CreatedItemList* createdItems, const FileSystem* fileSystem);

// The collision loop on `path` (260 characters, in and out); with showDialogFirst the Save-As
// dialog opens at once. Nonzero when a path was chosen, 0 when the dialog was cancelled.
int ChooseTargetFile(HWND owner, const char* title, char* path, bool showDialogFirst,
                     CreatedItemList* createdItems, const FileSystem* fileSystem);
