// The operations the work routine reports through, called on the worker thread. They change
// the dialog only by messages, which the dialog's thread handles while the worker waits.
#include "shell/progress_task.h"
// The shell headers bring windows.h, which commctrl.h needs first.
#include <commctrl.h>

#include <cstring>

#include "base/secure_wipe.h"
#include "resources/resource_ids.h"
#include "shell/current_item_lines.h"
#include "win32/ansi_code_page.h"

namespace {

// Copies text into a pending line of ShownLineSize characters; true when it had to be cut.
bool CopyPendingLine(char* line, const char* text) {
    const std::size_t length = std::strlen(text);
    const bool cut = length >= ShownLineSize;
    const std::size_t kept = cut ? ShownLineSize - 1 : length;
    std::memcpy(line, text, kept);
    line[kept] = '\0';
    return cut;
}

// Leaves the lines (either may be null: that line stays as it is) for the dialog's thread.
void StorePendingLines(HWND dialogWindow, const char* itemLine, const char* folderLine) {
    ProgressTask* task = FindProgressTask(dialogWindow);
    if (task == nullptr) return;
    EnterCriticalSection(&task->pendingLinesLock);
    PendingLines& pending = task->pendingLines;
    if (itemLine != nullptr) {
        pending.itemLineCut = CopyPendingLine(pending.itemLine, itemLine);
        pending.itemChanged = true;
    }
    if (folderLine != nullptr) {
        pending.folderLineCut = CopyPendingLine(pending.folderLine, folderLine);
        pending.folderChanged = true;
    }
    LeaveCriticalSection(&task->pendingLinesLock);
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
    StorePendingLines(dialogWindow, text, nullptr);
    ShowPendingLines(dialogWindow);
    return StatusOk;
}

Status SetFolderLine(HWND dialogWindow, const char* text) {
    StorePendingLines(dialogWindow, nullptr, text);
    ShowPendingLines(dialogWindow);
    return StatusOk;
}

void ShowCurrentItem(HWND dialogWindow, const char* format, const char* path,
                     int32_t resetProgress) {
    CurrentItemLines lines;
    BuildCurrentItemLines(format, path, &lines, IsAnsiLeadByte);
    StorePendingLines(dialogWindow, lines.itemLine, lines.folderLine);
    SecureWipe(&lines, sizeof lines);
    if (resetProgress != 0) SetProgress(dialogWindow, 0, 1);
}

void ShowPendingLines(HWND dialogWindow) {
    ProgressTask* task = FindProgressTask(dialogWindow);
    // Handled on the dialog's thread, which owns the lines; returns once they are shown.
    if (task != nullptr) SendMessageA(task->dialogWindow, ShowPendingLinesMessage, 0, 0);
}
