#pragma once

// Finding the archive of the running executable, with the failure shown to the user.

#include <windows.h>

#include "base/archive_trailer.h"
#include "base/status_codes.h"

// Fills *trailer and archivePath (260 characters) from the executable itself or, for a
// decoder, its sibling data file. On failure shows the message in a box owned by `owner` and
// returns ErrorUserAbort: the run ends and the user has been told.
Status LocateArchive(HWND owner, ArchiveTrailer* trailer, char* archivePath);
