#pragma once

// qra.exe is started from folders others can write to (a Downloads or shared folder): no
// library planted beside it may be loaded in place of the system's. Nothing to do on POSIX.

// Restricts the library search to the system directory as the Windows program does, and
// loads from there by full path what the system's crypto provider loads later by name. Call
// first in main, before any other thread starts.
void RestrictLibrarySearch();
