#pragma once

// The program's main loop: the modal progress dialog (1020) on the calling thread and one
// worker thread, started on the dialog's first timer tick, that runs the work routine. The
// reporting operations below are for the work routine: they take the dialog window it was
// given and find the dialog's record through it. Once the dialog is gone they do nothing and
// report 0.

#include <windows.h>

#include <cstdint>

#include "base/status_codes.h"

// The work run on the worker thread; receives the progress dialog and the caller's argument.
using WorkRoutine = Status (*)(HWND dialogWindow, void* workArg);

// Shows the progress dialog, owned by ownerWindow, runs workRoutine(dialog, workArg) on one
// worker thread and returns its status once the worker has finished; the dialog is ended by
// the worker. Also returns:
// - ErrorOutOfMemory when the dialog's record or its end-of-work semaphore cannot be made
//   (no dialog shown, no thread started);
// - ErrorDialogNotCreated when dialog 1020 cannot be created (no thread started);
// - ErrorUserAbort when the dialog was closed before the worker was started: the work
//   routine never runs. Closing the dialog while the worker runs (Alt+F4, "End task") is a
//   Cancel: the dialog hides and ends when the work routine has wound up.
// Call on a thread that may own windows; the dialog's message loop runs on it until then.
Status RunWithProgress(HWND ownerWindow, WorkRoutine workRoutine, void* workArg);

// Stores the percentage (0 to 100) for the bar, which the dialog's next timer tick shows;
// with immediate nonzero the bar is moved at once as well. Returns ErrorUserAbort once Cancel
// has been pressed (and for every call after that), else 0.
Status SetProgress(HWND dialogWindow, int32_t percentage, int32_t immediate);

// Nonzero once the dialog's Cancel was pressed (a click, Space or Escape) or the dialog was
// closed while working; 0 before that and when the dialog is gone. Enter never cancels.
int32_t IsCancelRequested(HWND dialogWindow);

// Set the first line (the item name) and the second line (its folder) of the dialog, at once:
// they return when the line shows the text (cut to 999 characters). Return 0.
Status SetItemLine(HWND dialogWindow, const char* text);
Status SetFolderLine(HWND dialogWindow, const char* text);

// Shows an output path on the two lines: the item name on the first, format applied to its
// folder's name on the second ("To '%s'": C:\out\docs\a.txt gives a.txt and To 'docs'). The
// lines follow on the dialog's next timer tick, which shows the latest item given by then: a
// run of many small items is not held up by the window system once for each. With
// resetProgress nonzero the bar goes back to 0 at once.
void ShowCurrentItem(HWND dialogWindow, const char* format, const char* path,
                     int32_t resetProgress);

// Shows the lines ShowCurrentItem left at once; returns when they are shown. Called before a
// box or dialog of the work, so that it never shows over the lines of an earlier item.
void ShowPendingLines(HWND dialogWindow);
