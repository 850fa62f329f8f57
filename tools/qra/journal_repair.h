#pragma once

// The run's journal in qra (core/run_journal.h): extract settles what an earlier run into the
// folder left and keeps its own journal; `qra recover DIR` only settles. A journal's names are
// in the code page of the run that wrote it, which is the one it is settled in.

#include <string>

#include "core/run_journal.h"
#include "tools/qra/code_page_file_system.h"
#include "tools/qra/options.h"

// Begins the journal of a run into outputDirectory (in the archive's code page; systemFolder is
// the same folder as the system names it), whose paths go through *codePageDisk in front of
// `confined`. Says on stderr what was settled first; false, with the reason said, when the run
// must not go on (another run holds the journal, a file of its name is none). Where no journal
// can be written the run goes on without one, with a note.
bool BeginToolJournal(const Options& options, const std::string& systemFolder,
                      const std::string& outputDirectory, FileSystem* confined,
                      CodePageDisk* codePageDisk, RunJournal* journal);

// qra recover DIR.
int RunRecover(const Options& options);
