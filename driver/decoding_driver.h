#pragma once

// One whole run of the program, on the progress dialog's worker thread: locate the archive,
// ask for the folder and the passphrase, extract, roll back on failure, destroy the key.

#include <windows.h>

#include "base/status_codes.h"
#include "core/status_event.h"

struct DecodeJob {
    HWND progressWindow;  // owner of every box and dialog of the run
};

// Runs the decoding under the progress dialog, owned by the hidden window; returns the run's
// status (ErrorOutOfMemory when the progress dialog cannot be set up).
Status StartDecoding(HWND hiddenWindow);

// The work routine of the progress dialog; `job` is the DecodeJob.
Status RunDecode(HWND progressWindow, void* job);

// The run's StatusHandler: progress, current item, collisions and error boxes.
Status HandleStatusEvent(const StatusEvent* event, void* job);

// The folder of the running executable, ending with a backslash (the empty text when its path
// has none or does not fit), into a buffer of at least 260 characters.
void DefaultOutputDirectory(char* buffer);
