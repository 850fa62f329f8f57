// The progress dialog and its worker under a real window system: one worker started on the
// first tick, the bar carried by the timer, Cancel by button and keys (never Enter), the two
// lines, and the dialog closed while working (a Cancel) and before the work began.
#include <windows.h>
// windows.h before the headers that build on it.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "resources/resource_ids.h"
#include "shell/current_item_lines.h"
#include "shell/progress_dialog.h"
#include "shell/progress_task.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/real_input.h"
#include "win32/module_instance.h"

namespace {

constexpr const char* FolderFormat = "To '%s'";

class ProgressDialogTest : public testing::Test {
   protected:
    // Every case runs under the watchdog that gui_test_support arms for it.
    void SetUp() override { InitCommonControls(); }
};

int BarPosition(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0));
}

std::string ControlText(HWND dialog, int controlId) {
    char text[CurrentItemBufferSize] = {};
    GetDlgItemTextA(dialog, controlId, text, sizeof text);
    return text;
}

// Counts the calls of a work routine that returns at once.
struct CallRecord {
    std::atomic<int> calls{0};
    DWORD threadId = 0;
    HWND dialog = nullptr;
    Status result = StatusOk;
};

Status RecordCallAndReturn(HWND dialog, void* arg) {
    CallRecord* record = static_cast<CallRecord*>(arg);
    ++record->calls;
    record->threadId = GetCurrentThreadId();
    record->dialog = dialog;
    return record->result;
}

TEST_F(ProgressDialogTest, ReturnsTheStatusOfARoutineThatReturnsAtOnce) {
    for (Status result : {StatusOk, ErrorUserAbort, ErrorCannotCreateFile, Status{12345}}) {
        SCOPED_TRACE(result);
        CallRecord record;
        record.result = result;
        EXPECT_EQ(RunWithProgress(nullptr, RecordCallAndReturn, &record), result);
        EXPECT_EQ(record.calls.load(), 1);
        EXPECT_NE(record.threadId, GetCurrentThreadId());
        EXPECT_FALSE(IsWindow(record.dialog));  // ended and destroyed before the return
    }
}

// Watches, on the dialog's thread, each timer tick before it is handled.
struct TickLog {
    std::atomic<int> ticks{0};
    std::atomic<int> ticksBeforeWorker{0};
};
TickLog* tickLog = nullptr;

LRESULT CALLBACK LogTick(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_TIMER) {
        if (const ProgressTask* task = FindProgressTask(message->hwnd)) {
            if (task->workerId == 0) ++tickLog->ticksBeforeWorker;
            ++tickLog->ticks;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// RunWithProgress with every tick of its dialog counted in log; false when the hook could not
// be set (nothing ran then).
bool RunCountingTicks(TickLog* log, WorkRoutine routine, void* arg, Status* status) {
    tickLog = log;
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, LogTick, nullptr, GetCurrentThreadId());
    if (hook != nullptr) {
        *status = RunWithProgress(nullptr, routine, arg);
        UnhookWindowsHookEx(hook);
    }
    tickLog = nullptr;
    return hook != nullptr;
}

struct FirstLook {
    std::atomic<int> calls{0};
    int ticksAtStart = 0;
    BOOL visible = FALSE;
    std::string itemLine = "?", folderLine = "?";
    int barPosition = -1;
};

Status LookAndOutlastTicks(HWND dialog, void* arg) {
    FirstLook* look = static_cast<FirstLook*>(arg);
    ++look->calls;
    look->ticksAtStart = tickLog->ticks;
    look->visible = IsWindowVisible(dialog);
    look->itemLine = ControlText(dialog, IDC_PROGRESS_ITEM_LINE);
    look->folderLine = ControlText(dialog, IDC_PROGRESS_FOLDER_LINE);
    look->barPosition = BarPosition(dialog);
    EXPECT_TRUE(WaitUntil([] { return tickLog->ticks >= 5; }));  // well past the first tick
    return StatusOk;
}

TEST_F(ProgressDialogTest, StartsExactlyOneWorkerOnTheFirstTick) {
    TickLog log;
    FirstLook look;
    Status status = ErrorUserAbort;
    ASSERT_TRUE(RunCountingTicks(&log, LookAndOutlastTicks, &look, &status));
    EXPECT_EQ(status, StatusOk);

    EXPECT_EQ(look.calls.load(), 1);
    EXPECT_EQ(log.ticksBeforeWorker.load(), 1);  // created while the first tick was handled
    EXPECT_GE(log.ticks.load(), 5);              // later ticks started nothing
    EXPECT_GE(look.ticksAtStart, 1);
    EXPECT_TRUE(look.visible);
    EXPECT_EQ(look.itemLine, "");
    EXPECT_EQ(look.folderLine, "");
    EXPECT_EQ(look.barPosition, 0);
}

DWORD WINAPI ReadInputLayout(LPVOID layout) {
    *static_cast<HKL*>(layout) = GetKeyboardLayout(0);
    return 0;
}

TEST_F(ProgressDialogTest, WorkerTakesOverTheInputLayoutOfTheStartingThread) {
    const HKL original = GetKeyboardLayout(0);
    HKL other = LoadKeyboardLayoutA("00020409", 0);  // United States-International
    if (other == original) {
        // Wine loads no second layout; it lets a thread take another of the same language.
        other =
            reinterpret_cast<HKL>((reinterpret_cast<ULONG_PTR>(original) & 0xffff) | 0xf0020000);
    }
    ASSERT_NE(other, original);
    ActivateKeyboardLayout(other, 0);
    ASSERT_EQ(GetKeyboardLayout(0), other);
    HKL plainThreadLayout = nullptr;
    HANDLE plainThread = CreateThread(nullptr, 0, ReadInputLayout, &plainThreadLayout, 0, nullptr);
    WaitForSingleObject(plainThread, INFINITE);
    CloseHandle(plainThread);
    EXPECT_NE(plainThreadLayout, other);  // a thread does not get it by itself

    HKL workerLayout = nullptr;
    RunWithProgress(
        nullptr,
        [](HWND, void* layout) -> Status {
            *static_cast<HKL*>(layout) = GetKeyboardLayout(0);
            return StatusOk;
        },
        &workerLayout);
    ActivateKeyboardLayout(original, 0);
    EXPECT_EQ(workerLayout, other);
}

Status MoveTheBar(HWND dialog, void*) {
    EXPECT_EQ(SetProgress(dialog, 37, 0), StatusOk);
    EXPECT_TRUE(WaitUntil([dialog] { return BarPosition(dialog) == 37; }));  // next tick
    EXPECT_EQ(SetProgress(dialog, 64, 1), StatusOk);
    EXPECT_EQ(BarPosition(dialog), 64);  // immediate: there when SetProgress returns
    EXPECT_EQ(SetProgress(dialog, 100, 0), StatusOk);
    EXPECT_TRUE(WaitUntil([dialog] { return BarPosition(dialog) == 100; }));
    ShowCurrentItem(dialog, FolderFormat, "C:\\out\\next.txt", 1);
    EXPECT_EQ(BarPosition(dialog), 0);  // a reset is immediate too

    PBRANGE range = {};
    SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_GETRANGE, FALSE,
                        reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    return StatusOk;
}

TEST_F(ProgressDialogTest, SetProgressReachesTheBar) {
    EXPECT_EQ(RunWithProgress(nullptr, MoveTheBar, nullptr), StatusOk);
}

// Counts one kind of message reaching a control, through its window procedure, while it
// lives. One at a time: the window procedure finds it through a single slot.
class MessageCounter {
   public:
    MessageCounter(HWND control, UINT message) : control_(control), message_(message) {
        active_ = this;
        original_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Count)));
        EXPECT_NE(original_, nullptr);
    }
    ~MessageCounter() {
        SetWindowLongPtrA(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        active_ = nullptr;
    }
    MessageCounter(const MessageCounter&) = delete;
    MessageCounter& operator=(const MessageCounter&) = delete;

    int count() const { return count_.load(); }

   private:
    static LRESULT CALLBACK Count(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == active_->message_) ++active_->count_;
        return CallWindowProcA(active_->original_, window, message, wParam, lParam);
    }

    static MessageCounter* active_;
    HWND control_;
    UINT message_;
    WNDPROC original_ = nullptr;
    std::atomic<int> count_{0};
};
MessageCounter* MessageCounter::active_ = nullptr;

Status RepeatEqualValues(HWND dialog, void*) {
    const MessageCounter barPositionsSent(GetDlgItem(dialog, IDC_PROGRESS_BAR), PBM_SETPOS);

    SetProgress(dialog, 50, 0);
    EXPECT_TRUE(WaitUntil([dialog] { return BarPosition(dialog) == 50; }));
    const int sent = barPositionsSent.count();
    EXPECT_GE(sent, 1);
    for (int i = 0; i < 40; ++i) {  // about six timer periods of the same value
        SetProgress(dialog, 50, 0);
        Sleep(10);
    }
    EXPECT_EQ(barPositionsSent.count(), sent);
    SetProgress(dialog, 51, 0);
    EXPECT_TRUE(WaitUntil([dialog] { return BarPosition(dialog) == 51; }));
    EXPECT_EQ(barPositionsSent.count(), sent + 1);
    return StatusOk;
}

TEST_F(ProgressDialogTest, RepeatedEqualPercentagesSendNothing) {
    EXPECT_EQ(RunWithProgress(nullptr, RepeatEqualValues, nullptr), StatusOk);
}

enum class CancelWay { ClickButton, SpaceKey, EscapeKey };

void PressKey(WORD key) { PressChord({key}); }

Status CancelAndKeepReporting(HWND dialog, void* arg) {
    const CancelWay way = *static_cast<const CancelWay*>(arg);
    EXPECT_EQ(SetProgress(dialog, 10, 0), StatusOk);
    EXPECT_EQ(IsCancelRequested(dialog), 0);
    EXPECT_TRUE(WaitUntil([dialog] { return GetForegroundWindow() == dialog; }));

    switch (way) {
        case CancelWay::ClickButton:
            SendDlgItemMessageA(dialog, IDCANCEL, BM_CLICK, 0, 0);
            EXPECT_FALSE(IsWindowVisible(dialog));  // hidden when the click has been handled
            break;
        case CancelWay::SpaceKey:  // on the focused button
            PressKey(VK_SPACE);
            break;
        case CancelWay::EscapeKey:  // real key presses, through the dialog manager
            PressKey(VK_ESCAPE);
            break;
    }
    EXPECT_TRUE(WaitUntil([dialog] { return IsCancelRequested(dialog) != 0; }));
    EXPECT_FALSE(IsWindowVisible(dialog));
    for (int percentage : {20, 20, 30, 100}) {
        EXPECT_EQ(SetProgress(dialog, percentage, 0), ErrorUserAbort);
    }
    EXPECT_NE(IsCancelRequested(dialog), 0);
    Sleep(200);
    EXPECT_TRUE(IsWindow(dialog));  // hidden, not ended: the worker ends it
    return SetProgress(dialog, 40, 0);
}

class CancelTest : public ProgressDialogTest, public testing::WithParamInterface<CancelWay> {};

TEST_P(CancelTest, HidesTheDialogAndAbortsEveryLaterReport) {
    CancelWay way = GetParam();
    EXPECT_EQ(RunWithProgress(nullptr, CancelAndKeepReporting, &way), ErrorUserAbort);
}

INSTANTIATE_TEST_SUITE_P(ButtonAndKeys, CancelTest,
                         testing::Values(CancelWay::ClickButton, CancelWay::SpaceKey,
                                         CancelWay::EscapeKey));

// Counts the releases of Enter that the dialog's thread takes from its queue: once the last
// one is taken, the key-downs before it have been handled.
std::atomic<int> enterReleasesTaken{0};

LRESULT CALLBACK CountEnterReleases(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_KEYUP &&
        message->wParam == VK_RETURN) {
        ++enterReleasesTaken;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

Status PressEnterThenSpace(HWND dialog, void*) {
    EXPECT_TRUE(WaitUntil([dialog] { return GetForegroundWindow() == dialog; }));
    // Enter with the dialog as it opens, and after Tab, which makes the focused Cancel the
    // default button.
    PressKey(VK_RETURN);
    PressKey(VK_TAB);
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitUntil([] { return enterReleasesTaken.load() == 2; }));
    EXPECT_EQ(IsCancelRequested(dialog), 0);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(SetProgress(dialog, 30, 0), StatusOk);

    PressKey(VK_SPACE);  // the focused Cancel still answers Space
    EXPECT_TRUE(WaitUntil([dialog] { return IsCancelRequested(dialog) != 0; }));
    return SetProgress(dialog, 40, 0);
}

TEST_F(ProgressDialogTest, EnterDoesNotCancel) {
    enterReleasesTaken = 0;
    HHOOK hook =
        SetWindowsHookExA(WH_GETMESSAGE, CountEnterReleases, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const Status status = RunWithProgress(nullptr, PressEnterThenSpace, nullptr);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(status, ErrorUserAbort);
}

Status ShowItems(HWND dialog, void*) {
    struct Case {
        const char* path;
        const char* itemLine;
        const char* folderLine;
    };
    const Case cases[] = {
        {"C:\\out\\docs\\a.txt", "a.txt", "To 'docs'"},
        {"C:\\a.txt", "a.txt", "To 'C:'"},
        {"a.txt", "a.txt", ""},
        {"C:\\out\\sub\\", "", "To 'sub'"},
    };
    for (const Case& c : cases) {
        ShowCurrentItem(dialog, FolderFormat, c.path, 0);
        ShowPendingLines(dialog);
        EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_ITEM_LINE), c.itemLine) << c.path;
        EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_FOLDER_LINE), c.folderLine) << c.path;
    }
    EXPECT_EQ(SetItemLine(dialog, "first & line"), StatusOk);
    EXPECT_EQ(SetFolderLine(dialog, "second line"), StatusOk);
    EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_ITEM_LINE), "first & line");
    EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_FOLDER_LINE), "second line");
    return StatusOk;
}

TEST_F(ProgressDialogTest, ShowCurrentItemFillsBothLines) {
    EXPECT_EQ(RunWithProgress(nullptr, ShowItems, nullptr), StatusOk);
}

Status ShowItemsOfOneFolder(HWND dialog, void*) {
    const MessageCounter folderTextsSent(GetDlgItem(dialog, IDC_PROGRESS_FOLDER_LINE), WM_SETTEXT);

    // Files of one folder, each shown at once: the item line follows each, the folder line is
    // sent once.
    for (const char* path : {"C:\\out\\docs\\a.txt", "C:\\out\\docs\\b.txt", "C:\\out\\docs\\c"}) {
        ShowCurrentItem(dialog, FolderFormat, path, 0);
        ShowPendingLines(dialog);
        EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_ITEM_LINE), std::string(path).substr(12));
        EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_FOLDER_LINE), "To 'docs'");
    }
    EXPECT_EQ(folderTextsSent.count(), 1);
    // Away and back: both are sent.
    SetFolderLine(dialog, "elsewhere");
    ShowCurrentItem(dialog, FolderFormat, "C:\\out\\docs\\d.txt", 0);
    ShowPendingLines(dialog);
    EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_FOLDER_LINE), "To 'docs'");
    EXPECT_EQ(folderTextsSent.count(), 3);
    // A text too long to keep is sent every time, and so is the one after it.
    const std::string longText(CurrentItemBufferSize + 20, 'x');
    SetFolderLine(dialog, longText.c_str());
    SetFolderLine(dialog, longText.c_str());
    SetFolderLine(dialog, "To 'docs'");
    EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_FOLDER_LINE), "To 'docs'");
    EXPECT_EQ(folderTextsSent.count(), 6);
    return StatusOk;
}

TEST_F(ProgressDialogTest, UnchangedLineIsNotSentAgain) {
    EXPECT_EQ(RunWithProgress(nullptr, ShowItemsOfOneFolder, nullptr), StatusOk);
}

constexpr int ManyItems = 500;

struct ManyItemsLook {
    int itemTexts = 0, folderTexts = 0;
    int ticks = 0;
};

Status ShowManyItems(HWND dialog, void* arg) {
    ManyItemsLook* look = static_cast<ManyItemsLook*>(arg);
    const int ticksBefore = tickLog->ticks;
    {
        const MessageCounter itemTextsSent(GetDlgItem(dialog, IDC_PROGRESS_ITEM_LINE), WM_SETTEXT);
        char path[64] = {};
        for (int i = 0; i < ManyItems; ++i) {
            wsprintfA(path, "C:\\out\\many\\item%d.txt", i);
            ShowCurrentItem(dialog, FolderFormat, path, 0);
        }
        // The latest item turns up on a tick without being asked for.
        EXPECT_TRUE(WaitUntil(
            [dialog] { return ControlText(dialog, IDC_PROGRESS_ITEM_LINE) == "item499.txt"; }));
        look->ticks = tickLog->ticks - ticksBefore;
        look->itemTexts = itemTextsSent.count();
    }
    EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_FOLDER_LINE), "To 'many'");
    return StatusOk;
}

TEST_F(ProgressDialogTest, ItemLinesFollowOnTheTimerTickLatestFirst) {
    TickLog log;
    ManyItemsLook look;
    Status status = ErrorUserAbort;
    ASSERT_TRUE(RunCountingTicks(&log, ShowManyItems, &look, &status));
    EXPECT_EQ(status, StatusOk);
    // At most one text a tick, however many items went by.
    EXPECT_GE(look.itemTexts, 1);
    EXPECT_LE(look.itemTexts, look.ticks);
}

enum class CloseWay { Posted, Sent, AltF4 };

struct CloseRun {
    CloseWay way = CloseWay::Posted;
    std::atomic<bool> finished{false};
};

// Alt+F4, and the system's "End task", which sends WM_CLOSE, while the work runs: a Cancel.
Status CloseWhileWorking(HWND dialog, void* arg) {
    CloseRun* run = static_cast<CloseRun*>(arg);
    EXPECT_EQ(SetProgress(dialog, 40, 0), StatusOk);
    switch (run->way) {
        case CloseWay::Posted:
            PostMessageA(dialog, WM_CLOSE, 0, 0);
            break;
        case CloseWay::Sent:
            SendMessageA(dialog, WM_CLOSE, 0, 0);
            break;
        case CloseWay::AltF4:
            EXPECT_TRUE(WaitUntil([dialog] { return GetForegroundWindow() == dialog; }));
            PressChord({VK_MENU, VK_F4});
            break;
    }
    EXPECT_TRUE(WaitUntil([dialog] { return IsCancelRequested(dialog) != 0; }));
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(SetProgress(dialog, 50, 0), ErrorUserAbort);

    Sleep(300);  // winding up: the dialog waits, hidden, for the worker to end it
    EXPECT_TRUE(IsWindow(dialog));
    run->finished = true;
    return SetProgress(dialog, 60, 0);
}

class CloseTest : public ProgressDialogTest, public testing::WithParamInterface<CloseWay> {};

TEST_P(CloseTest, ClosingWhileWorkingCancelsAndWaitsForTheWorker) {
    CloseRun run;
    run.way = GetParam();
    EXPECT_EQ(RunWithProgress(nullptr, CloseWhileWorking, &run), ErrorUserAbort);
    EXPECT_TRUE(run.finished);
}

INSTANTIATE_TEST_SUITE_P(PostedSentAndAltF4, CloseTest,
                         testing::Values(CloseWay::Posted, CloseWay::Sent, CloseWay::AltF4));

// Closes the dialog as soon as it has initialised, ahead of its first timer tick: a posted
// message is always retrieved before a timer message.
LRESULT CALLBACK CloseOnInitDialog(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG &&
        FindProgressTask(call->hwnd) != nullptr) {
        PostMessageA(call->hwnd, WM_CLOSE, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ProgressDialogTest, DialogClosedBeforeTheWorkBeganReturnsUserAbort) {
    HHOOK hook =
        SetWindowsHookExA(WH_CALLWNDPROCRET, CloseOnInitDialog, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    CallRecord record;
    const Status status = RunWithProgress(nullptr, RecordCallAndReturn, &record);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(status, ErrorUserAbort);
    Sleep(200);
    EXPECT_EQ(record.calls.load(), 0);  // and no worker turns up later
}

TEST_F(ProgressDialogTest, DialogThatCannotBeCreatedReturnsFailure) {
    struct Case {
        const char* what;
        HINSTANCE module;
        HWND owner;
    };
    const Case cases[] = {
        {"module without dialog 1020", GetModuleHandleA("kernel32.dll"), nullptr},
        {"owner that is no window", nullptr, reinterpret_cast<HWND>(0x7ffe0001)},
    };
    for (const Case& c : cases) {
        SetModuleInstance(c.module);
        CallRecord record;
        const Status status = RunWithProgress(c.owner, RecordCallAndReturn, &record);
        SetModuleInstance(nullptr);
        EXPECT_EQ(status, ErrorDialogNotCreated) << c.what;
        EXPECT_EQ(record.calls.load(), 0) << c.what;
    }
}

}  // namespace
