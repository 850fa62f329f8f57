#include "shell/progress_task.h"

DWORD WINAPI ProgressWorker(LPVOID record) {
    ProgressTask* task = static_cast<ProgressTask*>(record);
    // Each thread has its own input layout; the windows this thread opens (the passphrase
    // dialog above all) start with the one the user had on the start-up thread.
    ActivateKeyboardLayout(task->inputLayout, 0);
    task->workResult = task->workRoutine(task->dialogWindow, task->workArg);
    // Sent, not DestroyWindow: the dialog procedure ends the dialog and the dialog manager
    // destroys the window on its own thread. Returns once the dialog thread has handled it.
    SendMessageA(task->dialogWindow, WM_DESTROY, 0, 0);
    ReleaseSemaphore(task->workDone, 1, nullptr);  // after this the record may be freed
    return 0;
}
