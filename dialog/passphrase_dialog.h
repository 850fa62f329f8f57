#pragma once

// The one dialog that asks for the output directory and the passphrase. The passphrase is
// checked against the archive while the dialog is open: a wrong one is answered inside the
// dialog (new prompt in the notice look, a shake) and the user tries again.

#include <windows.h>

#include "base/archive_trailer.h"
#include "base/status_codes.h"
#include "crypto/cast5.h"

// Makes the output folder once the passphrase has been accepted, with the dialog as the owner
// of any message it shows. ErrorCannotCreateFile: the folder cannot be made; the maker has
// said why and removed what it made, and the dialog stays open for another folder, the
// passphrase kept. Any other non-zero status ends the dialog with it.
using OutputFolderMaker = Status (*)(HWND dialog, const char* outputDir, void* context);

// Shows the dialog modally, owned by owner. outputDir: at least 261 bytes, filled with the
// default directory; rewritten by the dialog. Needs the dialog templates 103 and 104, icon 103
// and strings 5077, 5085 and 5088 in the executable, and the rich edit class "RichEdit20A".
// Returns:
//   0: the passphrase opens the archive; *keySchedule holds a new key schedule the caller owns
//      (ReleaseKeySchedule), and outputDir a directory ending with a backslash that
//      makeFolder (when not null) has made.
//   ErrorUserAbort: Cancel, Escape or the close box.
//   ErrorOutOfMemory: the passphrase copy could not be allocated (or makeFolder's status).
//   -1: the dialog could not be created.
// On every result but 0, *keySchedule is null.
Status AskPassphrase(HWND owner, const ArchiveTrailer* trailer, Cast5Context** keySchedule,
                     char* outputDir, OutputFolderMaker makeFolder = nullptr,
                     void* makeFolderContext = nullptr);
