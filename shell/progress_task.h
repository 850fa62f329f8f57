#pragma once

// The record shared by the progress dialog (first thread) and its worker thread, bound to the
// dialog through its user-data slot. Internal to the shell: callers use progress_dialog.h.

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "shell/progress_dialog.h"

constexpr UINT_PTR ProgressTimerId = 100;
constexpr unsigned ShownLineSize = 1000;  // the longest line ShowCurrentItem builds

// The text one of the two lines shows. Every change repaints the line, so a line that would
// not change is not set again: items of one folder share their folder line. Dialog thread only.
struct ShownLine {
    // True when the text was too long to keep: the next one is set whatever it is. All zero at
    // first (the controls start empty), so a new record needs no image of its own.
    bool notKept = false;
    char text[ShownLineSize] = {};
};

// The latest lines the worker wants shown (a newer item replaces an older one not yet shown):
// the dialog's thread takes them on its next timer tick, or at once when the worker asks
// (before a box or dialog of the run). Sending each line across threads for every item would
// hold the worker up for each one.
struct PendingLines {
    // Set by the worker, cleared by the dialog's thread when it takes the line. No member
    // initialisers: the record is value-initialised (all zero) as part of ProgressTask, and a
    // local copy is filled before it is read.
    bool itemChanged;
    bool folderChanged;
    char itemLine[ShownLineSize];
    char folderLine[ShownLineSize];
    bool itemLineCut;  // the text did not fit: shown cut, and not kept as shown
    bool folderLineCut;
};
// The worker's request to show the pending lines now; answered once they are shown.
constexpr UINT ShowPendingLinesMessage = WM_APP + 1;
constexpr UINT ProgressTimerPeriodMs = 75;

struct ProgressTask {
    HWND dialogWindow = nullptr;  // set on WM_INITDIALOG; null means it never opened
    HWND ownerWindow = nullptr;
    WorkRoutine workRoutine = nullptr;
    void* workArg = nullptr;  // not owned
    // Written by the worker, read by the timer; a reader sees the old or the new value.
    std::atomic<int32_t> pendingPercent{0};
    // Last value sent to the bar: by the timer, and by the worker for an immediate update.
    std::atomic<int32_t> shownPercent{0};
    HANDLE workDone = nullptr;     // released once by the worker when it has finished
    DWORD workerId = 0;            // nonzero once the worker exists; dialog thread only
    Status workResult = StatusOk;  // written by the worker before it releases workDone
    // Set once by the dialog thread, read by the worker.
    std::atomic<int32_t> cancelRequested{0};
    HKL inputLayout = nullptr;          // keyboard layout of the thread that called RunWithProgress
    ShownLine itemLine;                 // control 1041
    ShownLine folderLine;               // control 1012
    CRITICAL_SECTION pendingLinesLock;  // guards pendingLines; made and deleted by RunWithProgress
    PendingLines pendingLines;
};

// The record bound to a dialog window, or null (no record, or the window is gone).
ProgressTask* FindProgressTask(HWND dialogWindow);

// On the dialog's thread: shows the pending lines, each one that changed, and wipes the copy.
void ShowPendingLinesOnDialogThread(HWND dialog, ProgressTask* task);

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The worker thread: runs the work routine, ends the dialog, releases workDone. Its argument
// is the record; it does not touch the record after the release.
DWORD WINAPI ProgressWorker(LPVOID record);
