// The operations the work routine reports through, called on the worker thread. They change
// the dialog only by messages, which the dialog's thread handles while the worker waits.
#include "shell/progress_task.h"
// The shell headers bring windows.h, which commctrl.h needs first.
#include <commctrl.h>

#include "crypto/secure_wipe.h"
#include "resources/resource_ids.h"
#include "shell/current_item_lines.h"

namespace {

Status SetLine(HWND dialogWindow, int controlId, const char* text) {
    ProgressTask* task = FindProgressTask(dialogWindow);
    if (task != nullptr) SetWindowTextA(GetDlgItem(task->dialogWindow, controlId), text);
    return StatusOk;
}

}  // namespace

Status SetProgress(HWND dialogWindow, int32_t percentage, int32_t immediate) {
    ProgressTask* task = FindProgressTask(dialogWindow);
    if (task == nullptr) return StatusOk;
    task->pendingPercent.store(percentage, std::memory_order_relaxed);
    if (immediate != 0) {
        task->shownPercent.store(percentage, std::memory_order_relaxed);
        SendDlgItemMessageA(task->dialogWindow, IDC_PROGRESS_BAR, PBM_SETPOS,
                            static_cast<WPARAM>(percentage), 0);
    }
    return task->cancelRequested.load(std::memory_order_relaxed) != 0 ? ErrorUserAbort : StatusOk;
}

int32_t IsCancelRequested(HWND dialogWindow) {
    ProgressTask* task = FindProgressTask(dialogWindow);
    return task != nullptr ? task->cancelRequested.load(std::memory_order_relaxed) : 0;
}

Status SetItemLine(HWND dialogWindow, const char* text) {
    return SetLine(dialogWindow, IDC_PROGRESS_ITEM_LINE, text);
}

Status SetFolderLine(HWND dialogWindow, const char* text) {
    return SetLine(dialogWindow, IDC_PROGRESS_FOLDER_LINE, text);
}

void ShowCurrentItem(HWND dialogWindow, const char* format, const char* path,
                     int32_t resetProgress) {
    CurrentItemLines lines;
    BuildCurrentItemLines(format, path, &lines);
    SetItemLine(dialogWindow, lines.itemLine);
    SetFolderLine(dialogWindow, lines.folderLine);
    SecureWipe(&lines, sizeof lines);
    if (resetProgress != 0) SetProgress(dialogWindow, 0, 1);
}
