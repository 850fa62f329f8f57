#pragma once

// The record of one passphrase dialog, bound to the dialog window's user-data slot, and the
// operations its files share.

#include <windows.h>

#include <cstdint>

#include "base/archive_trailer.h"
#include "crypto/cast5.h"
#include "dialog/passphrase_dialog.h"

struct PassphraseRequest {
    uint8_t* passphraseUtf8;  // UTF-8 copy from fetch until the check has answered, else null
    int32_t hideTyping;       // follows check box 1021
    HICON noticeIcon;         // icon 103, shown by both icon labels
    const ArchiveTrailer* archiveTrailer;  // input, not owned
    Cast5Context* keySchedule;             // output: set when the passphrase is accepted
    int32_t shakeStep;                     // 0: no shake; else index of the next ShakeOffsets entry
    char* outputDir;                       // the caller's buffer of OutputDirBufferSize; not owned
    OutputFolderMaker makeFolder;          // null: nothing to make
    void* makeFolderContext;
    int32_t pasteNoteShown;  // the Caps Lock note's line says that pasting is turned off
};

// Horizontal offsets of one shake, in pixels; their sum is 0.
constexpr int ShakeOffsets[8] = {-3, +3, +3, -3, -3, +3, +3, -3};
constexpr int ShakeSteps = 8;
constexpr UINT_PTR ShakeTimerId = 444;
constexpr UINT ShakeIntervalMs = 40;

// Caps Lock toggled while another control than the secure field has the focus reaches no code
// of the dialog: the note checks the key on a timer of its own as well.
constexpr UINT_PTR CapsLockTimerId = 445;
constexpr UINT CapsLockCheckMs = 100;

// How long the line of the Caps Lock note says that a paste was refused.
constexpr UINT_PTR PasteNoteTimerId = 446;
constexpr UINT PasteNoteMs = 4000;

// The directory field's text is read with at most 259 characters and the terminator; the
// buffer has room for the backslash added after it.
constexpr int OutputDirTextLimit = 260;
constexpr unsigned OutputDirBufferSize = OutputDirTextLimit + 1;

// Moves the dialog by the first offset at once and starts the shake timer; a running shake is
// not restarted.
void StartShake(HWND dialog, PassphraseRequest* request);

// One tick of the shake timer: the next offset, or after the last one the timer is stopped.
void RunShakeStep(HWND dialog, PassphraseRequest* request);

// Moves a window horizontally by offset pixels.
void MoveWindowBy(HWND window, int offset);

// Lets the user pick the output folder in the shell's folder browser, starting at the folder
// the field shows (its deepest existing level); where the shell can, the browser makes folders.
// Returns true when one was chosen; its full path is then in outputDir, otherwise outputDir
// keeps its content.
bool BrowseForOutputDir(HWND dialog, PassphraseRequest* request);
