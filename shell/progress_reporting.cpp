// The operations the work routine reports through, called on the worker thread. They change
// the dialog only by messages, which the dialog's thread handles while the worker waits.
#include "shell/progress_task.h"
// The shell headers bring windows.h, which commctrl.h needs first.
#include <commctrl.h>

#include <cstring>

#include "crypto/secure_wipe.h"
#include "resources/resource_ids.h"
#include "shell/ansi_code_page.h"
#include "shell/current_item_lines.h"

namespace {

// True when the line shows text already; otherwise remembers text as what it will show.
bool AlreadyShown(ShownLine* line, const char* text) {
    if (line->known && std::strcmp(line->text, text) == 0) return true;
    const std::size_t length = std::strlen(text);
    line->known = length < sizeof line->text;
    if (line->known) std::memcpy(line->text, text, length + 1);
    return false;
}

Status SetLine(HWND dialogWindow, int controlId, ShownLine ProgressTask::*line, const char* text) {
    ProgressTask* task = FindProgressTask(dialogWindow);
    if (task != nullptr && !AlreadyShown(&(task->*line), text)) {
        SetWindowTextA(GetDlgItem(task->dialogWindow, controlId), text);
    }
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
    return SetLine(dialogWindow, IDC_PROGRESS_ITEM_LINE, &ProgressTask::itemLine, text);
}

Status SetFolderLine(HWND dialogWindow, const char* text) {
    return SetLine(dialogWindow, IDC_PROGRESS_FOLDER_LINE, &ProgressTask::folderLine, text);
}

void ShowCurrentItem(HWND dialogWindow, const char* format, const char* path,
                     int32_t resetProgress) {
    CurrentItemLines lines;
    BuildCurrentItemLines(format, path, &lines, IsAnsiLeadByte);
    SetItemLine(dialogWindow, lines.itemLine);
    SetFolderLine(dialogWindow, lines.folderLine);
    SecureWipe(&lines, sizeof lines);
    if (resetProgress != 0) SetProgress(dialogWindow, 0, 1);
}
