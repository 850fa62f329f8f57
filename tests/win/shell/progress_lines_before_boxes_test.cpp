// The lines of the current item follow on a timer tick; a box or dialog of the run must still
// show over the lines of the item it is about, never over the item before it. The dialog's
// ticks are held back here once the worker runs, so only the run's own flush can show them.
#include <windows.h>
// windows.h before the headers that build on it.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "core/created_items.h"
#include "core/file_system.h"
#include "driver/decoding_driver.h"
#include "resources/resource_ids.h"
#include "shell/current_item_lines.h"
#include "shell/progress_dialog.h"
#include "shell/progress_task.h"
#include "tests/win/support/gui_support.h"
#include "win32/system_functions.h"

namespace {

// Turns the dialog's timer messages into WM_NULL once its worker has been started.
LRESULT CALLBACK HoldBackTicks(int code, WPARAM wParam, LPARAM lParam) {
    MSG* message = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_TIMER) {
        const ProgressTask* task = FindProgressTask(message->hwnd);
        if (task != nullptr && task->workerId != 0) message->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::string ControlText(HWND dialog, int controlId) {
    char text[CurrentItemBufferSize] = {};
    GetDlgItemTextA(dialog, controlId, text, sizeof text);
    return text;
}

// What the progress dialog showed when the first box of the run was activated; the box is
// then dismissed.
struct BoxLook {
    HWND progressDialog = nullptr;
    int boxes = 0;
    std::string itemLine = "?", folderLine = "?";
};
BoxLook* boxLook = nullptr;

LRESULT CALLBACK LookAndDismiss(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && boxLook != nullptr) {
        HWND box = reinterpret_cast<HWND>(wParam);
        if (box != boxLook->progressDialog) {
            if (boxLook->boxes++ == 0) {
                boxLook->itemLine = ControlText(boxLook->progressDialog, IDC_PROGRESS_ITEM_LINE);
                boxLook->folderLine =
                    ControlText(boxLook->progressDialog, IDC_PROGRESS_FOLDER_LINE);
            }
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);  // Cancel, or OK for a message box
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct BoxCase {
    const char* what;
    int32_t kind;  // EventError or EventCollision about the second item
};

struct BoxRun {
    BoxCase boxCase;
    std::string secondItem;  // an existing file, so that a collision opens the Save-As dialog
    BoxLook look;
};

Status ItemsThenBox(HWND dialog, void* arg) {
    BoxRun* run = static_cast<BoxRun*>(arg);
    CreatedItemList created = {};
    DecodeJob job = {dialog};
    StatusEvent event = {};
    event.kind = EventItem;
    event.item.path = "C:\\out\\docs\\first.txt";
    EXPECT_EQ(HandleStatusEvent(&event, &job), StatusOk);
    event.item.path = run->secondItem.c_str();
    EXPECT_EQ(HandleStatusEvent(&event, &job), StatusOk);
    Sleep(300);  // several periods of the held-back timer

    run->look.progressDialog = dialog;
    boxLook = &run->look;
    HHOOK hook = SetWindowsHookExA(WH_CBT, LookAndDismiss, nullptr, GetCurrentThreadId());
    EXPECT_NE(hook, nullptr);
    char chosen[PathBufferSize] = {};
    event = {};
    event.kind = run->boxCase.kind;
    if (event.kind == EventError) {
        event.error.subject = run->secondItem.c_str();
        event.error.code = ErrorCannotCreateFile;
    } else {
        event.collision.proposedPath = run->secondItem.c_str();
        event.collision.chosenPath = chosen;
        event.collision.createdItems = &created;
        event.collision.fileSystem = &PlatformFileSystem;
    }
    HandleStatusEvent(&event, &job);
    UnhookWindowsHookEx(hook);
    boxLook = nullptr;
    return StatusOk;
}

TEST(ProgressLinesBeforeBoxes, BoxOfTheRunShowsOverTheItemItIsAbout) {
    InitCommonControls();
    LoadSystemFunctions();  // the Save-As dialog, as the program loads it
    char self[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
    const std::string path = self;
    const std::string name = path.substr(path.rfind('\\') + 1);
    std::string folder = path.substr(0, path.rfind('\\'));
    folder = folder.substr(folder.rfind('\\') + 1);

    const BoxCase cases[] = {
        {"error box", EventError},
        {"Save-As dialog of a collision", EventCollision},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        HHOOK ticks =
            SetWindowsHookExA(WH_GETMESSAGE, HoldBackTicks, nullptr, GetCurrentThreadId());
        ASSERT_NE(ticks, nullptr);
        BoxRun run;
        run.boxCase = c;
        run.secondItem = path;
        RunWithProgress(nullptr, ItemsThenBox, &run);
        UnhookWindowsHookEx(ticks);
        EXPECT_GE(run.look.boxes, 1);
        EXPECT_EQ(run.look.itemLine, name);
        EXPECT_EQ(run.look.folderLine, "To '" + folder + "'");
    }
}

}  // namespace
