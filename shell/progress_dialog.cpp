#include "shell/progress_task.h"
// The shell headers bring windows.h, which commctrl.h needs first.
#include <commctrl.h>

#include <cstring>
#include <new>

#include "base/secure_wipe.h"
#include "resources/resource_ids.h"
#include "shell/centre_window.h"
#include "win32/module_instance.h"
#include "win32/scoped_win.h"

namespace {

INT_PTR OnInitDialog(HWND dialog, ProgressTask* task) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(task));
    task->dialogWindow = dialog;
    SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    CentreWindowOnScreen(dialog);
    SetForegroundWindow(dialog);
    SetTimer(dialog, ProgressTimerId, ProgressTimerPeriodMs, nullptr);
    return TRUE;  // the dialog manager sets the initial focus
}

// Sets one line to text, unless it shows that already. A cut text is not kept, so that it
// and the text after it are always set.
void ShowLine(HWND dialog, int controlId, ShownLine* line, const char* text, bool cut) {
    if (!cut && !line->notKept && std::strcmp(line->text, text) == 0) return;
    line->notKept = cut;
    if (!cut) std::memcpy(line->text, text, std::strlen(text) + 1);
    SetWindowTextA(GetDlgItem(dialog, controlId), text);
}

void OnTimer(HWND dialog, ProgressTask* task) {
    if (task->workerId == 0) {
        DWORD workerId = 0;
        // The semaphore, not the thread's handle, says when the work is done.
        const ScopedHandle worker(CreateThread(nullptr, 0, ProgressWorker, task, 0, &workerId));
        if (worker.valid()) task->workerId = workerId;  // else the next tick tries again
    }
    const int32_t pending = task->pendingPercent.load(std::memory_order_relaxed);
    if (pending != task->shownPercent.load(std::memory_order_relaxed)) {
        task->shownPercent.store(pending, std::memory_order_relaxed);
        SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(pending), 0);
    }
    ShowPendingLinesOnDialogThread(dialog, task);
}

void OnCancel(HWND dialog, ProgressTask* task) {
    // The dialog stays, hidden, until the worker has wound up and ends it.
    ShowWindow(dialog, SW_HIDE);
    task->cancelRequested.store(1, std::memory_order_relaxed);
}

// A button that has the focus becomes the default one, so the dialog manager turns Enter into
// a press of Cancel; a second Enter meant for the passphrase dialog would throw the whole run
// away. Cancel answers a click, Space, Escape and closing, never Enter.
bool IsFromEnterKey() { return (GetKeyState(VK_RETURN) & 0x8000) != 0; }

// Alt+F4 and the system's "End task" close the dialog: once the work runs that is a cancel,
// which winds the work up and removes what it made. Before that there is nothing to wind up.
void OnClose(HWND dialog, ProgressTask* task) {
    if (task->workerId != 0) {
        OnCancel(dialog, task);
    } else {
        EndDialog(dialog, 0);
    }
}

}  // namespace

void ShowPendingLinesOnDialogThread(HWND dialog, ProgressTask* task) {
    // Taken under the lock, shown outside it: setting a text repaints, and the worker must
    // not wait for that.
    PendingLines taken;
    EnterCriticalSection(&task->pendingLinesLock);
    const bool changed = task->pendingLines.itemChanged || task->pendingLines.folderChanged;
    if (changed) {
        taken = task->pendingLines;
        task->pendingLines.itemChanged = false;
        task->pendingLines.folderChanged = false;
    }
    LeaveCriticalSection(&task->pendingLinesLock);
    if (!changed) return;
    if (taken.itemChanged) {
        ShowLine(dialog, IDC_PROGRESS_ITEM_LINE, &task->itemLine, taken.itemLine,
                 taken.itemLineCut);
    }
    if (taken.folderChanged) {
        ShowLine(dialog, IDC_PROGRESS_FOLDER_LINE, &task->folderLine, taken.folderLine,
                 taken.folderLineCut);
    }
    SecureWipe(&taken, sizeof taken);  // parts of the user's paths
}

ProgressTask* FindProgressTask(HWND dialogWindow) {
    return reinterpret_cast<ProgressTask*>(GetWindowLongPtrA(dialogWindow, GWLP_USERDATA));
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        return OnInitDialog(dialog, reinterpret_cast<ProgressTask*>(lParam));
    }
    ProgressTask* task = FindProgressTask(dialog);
    if (task == nullptr) return FALSE;
    switch (message) {
        case WM_TIMER:
            OnTimer(dialog, task);
            return FALSE;
        case ShowPendingLinesMessage:
            ShowPendingLinesOnDialogThread(dialog, task);
            return TRUE;
        case WM_COMMAND:
            // IDOK comes from Enter when no button is the default one: nothing to do.
            if (LOWORD(wParam) == IDCANCEL && !IsFromEnterKey()) OnCancel(dialog, task);
            return FALSE;
        case WM_CLOSE:
            OnClose(dialog, task);
            // Handled: the default handling would send a Cancel of its own.
            return TRUE;
        case WM_DESTROY:  // sent by the worker when the work is done
        case WM_QUIT:
            EndDialog(dialog, 0);
            return FALSE;
        case WM_NCDESTROY:
            // The window is really going: unbind the record, so that the reporting operations
            // of a worker still running find nothing.
            SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
            return FALSE;
        default:
            return FALSE;
    }
}

Status RunWithProgress(HWND ownerWindow, WorkRoutine workRoutine, void* workArg) {
    ProgressTask* task = new (std::nothrow) ProgressTask();  // all zero first
    if (task == nullptr) return ErrorOutOfMemory;
    task->ownerWindow = ownerWindow;
    task->workRoutine = workRoutine;
    task->workArg = workArg;
    task->workDone = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    if (task->workDone == nullptr) {
        // Without the semaphore nothing could tell when the worker is done with the record.
        delete task;
        return ErrorOutOfMemory;
    }
    task->inputLayout = GetKeyboardLayout(0);
    InitializeCriticalSection(&task->pendingLinesLock);

    DialogBoxParamA(GetModuleInstance(), MAKEINTRESOURCEA(IDD_PROGRESS), ownerWindow,
                    ProgressDialogProc, reinterpret_cast<LPARAM>(task));

    // The dialog is gone. Only a worker that was started will ever release workDone.
    Status status;
    if (task->workerId != 0) {
        WaitForSingleObject(task->workDone, INFINITE);
        status = task->workResult;
    } else if (task->dialogWindow == nullptr) {
        status = ErrorDialogNotCreated;
    } else {
        status = ErrorUserAbort;  // closed before the work began
    }
    CloseHandle(task->workDone);
    // The lines held parts of the user's paths.
    SecureWipe(&task->itemLine, sizeof task->itemLine);
    SecureWipe(&task->folderLine, sizeof task->folderLine);
    SecureWipe(&task->pendingLines, sizeof task->pendingLines);
    DeleteCriticalSection(&task->pendingLinesLock);
    delete task;
    return status;
}
