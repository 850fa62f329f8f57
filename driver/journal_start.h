#pragma once

// The program's side of the run's journal (core/run_journal.h): before the first file of a run
// into a folder, what an earlier run killed there left is put back, and the user is told in one
// message; a folder another run is extracting into, or whose journal is none of this
// program's, is refused with a message.

#include <windows.h>

#include "base/status_codes.h"
#include "core/run_journal.h"

// 0 when the run may go on: its journal begun (the earlier run's settled first), or none where
// none can be written; ErrorUserAbort when it cannot go on, after its message.
Status StartProgramJournal(HWND owner, RunJournal* journal, const FileSystem* fileSystem,
                           const char* outputDirectory);
