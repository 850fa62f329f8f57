#pragma once

// Whether the folder typed into the passphrase dialog can take the output: it exists, or it
// can be made once the passphrase has been accepted (the run makes it, core/output_folder.h).

// True for an existing directory, and for a missing one whose deepest existing level is a
// directory and whose missing levels have names a folder can be given. False for an empty
// path, no such drive or share, a file in the way.
bool CanBeOutputFolder(const char* path);
