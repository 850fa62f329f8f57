#pragma once

// The folders a run holds on the NT family (win32/confined_file_system_win32.cpp), for the
// calls of the Windows disk table (win32/file_system_win32.cpp). A table without a run's
// context holds nothing: each of these then lets the call go on as the path stands.

#include <windows.h>

#include "core/file_system.h"

// Before a call changes path: when it lies below the run's user folder, every folder on the
// way there is held (and is no junction or link); false when one cannot be. The file closed
// last is let go.
bool ReadyToChange(const FileSystem* self, const char* path);

// The run has made, or found, the folder at path below its user folder: it is held from now
// on; false when it cannot be (a junction or a link is never held).
bool HoldFolder(const FileSystem* self, const char* path);

// Lets go of the folder at path, which is about to be removed.
void ReleaseFolder(const FileSystem* self, const char* path);

// Where the run keeps the file it opens until its next call (its mark goes to that very
// file); null without a run: the caller closes the pin itself.
HANDLE* FilePin(const FileSystem* self);
