#pragma once

// The record shared by the progress dialog (first thread) and its worker thread, bound to the
// dialog through its user-data slot. Internal to the shell: callers use progress_dialog.h.

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "shell/progress_dialog.h"

constexpr UINT_PTR ProgressTimerId = 100;
constexpr unsigned ShownLineSize = 1000;  // the longest line ShowCurrentItem builds

// The text the worker last put into one of the two lines. Every send waits for the dialog
// thread, which repaints the line, so a line that would not change is not sent again: items
// of one folder share their folder line. Worker thread only.
struct ShownLine {
    bool known = true;              // false: the text was too long to keep, send the next one
    char text[ShownLineSize] = {};  // the controls start empty
};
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
    HKL inputLayout = nullptr;  // keyboard layout of the thread that called RunWithProgress
    ShownLine itemLine;         // control 1041
    ShownLine folderLine;       // control 1012
};

// The record bound to a dialog window, or null (no record, or the window is gone).
ProgressTask* FindProgressTask(HWND dialogWindow);

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The worker thread: runs the work routine, ends the dialog, releases workDone. Its argument
// is the record; it does not touch the record after the release.
DWORD WINAPI ProgressWorker(LPVOID record);
