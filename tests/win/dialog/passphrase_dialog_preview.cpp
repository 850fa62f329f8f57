// Shows the passphrase dialog for screenshots (scripts/passphrase-screenshots.sh): the archive
// opens with "correct horse"; the output directory proposed is C:\. Exit status: the dialog's
// result, 0 for the right passphrase.
#include <windows.h>

#include <cstdio>

#include "crypto/key_derivation.h"
#include "dialog/passphrase_dialog.h"
#include "tests/win/dialog/passphrase_dialog_session.h"
#include "tests/win/support/gui_support.h"

int main() {
    if (!LoadRichEditLibrary()) {
        std::fprintf(stderr, "passphrase_dialog_preview: RichEd20.dll is missing\n");
        return 2;
    }
    const ArchiveTrailer trailer = TrailerFor("correct horse");
    char outputDir[264] = "C:\\";
    Cast5Context* keySchedule = nullptr;
    const Status status = AskPassphrase(nullptr, &trailer, &keySchedule, outputDir);
    ReleaseKeySchedule(keySchedule);
    std::printf("status %d, output directory %s\n", static_cast<int>(status), outputDir);
    return status == StatusOk ? 0 : 1;
}
