// The passphrase dialog on the NT family, driven from the test's thread with real messages
// and keystrokes while AskPassphrase runs on a thread of its own.
#include <windows.h>
#include <gtest/gtest.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "crypto/key_derivation.h"
#include "dialog/icon_label_record.h"
#include "dialog/passphrase_request.h"
#include "resources/resource_ids.h"
#include "secure_edit/secure_edit.h"
#include "secure_edit/secure_edit_record.h"
#include "tests/win/dialog/dialog_template.h"
#include "tests/win/dialog/passphrase_dialog_session.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/real_input.h"

namespace {

// WaitForDialog gets this title to find the dialog by, so it has to match the caption in template
// 103.
constexpr char Caption[] = "ZEM Self Decrypting Archive - Enter Passphrase";
constexpr char Passphrase[] = "correct horse";
constexpr char EnterPrompt[] = "Archive is ZEM secured.  Enter the passphrase:";
constexpr char WrongPrompt[] = "Wrong passphrase. Please try again:";

// Built once, on first use, and shared by the tests that type Passphrase. Each session keeps its
// own copy, so none of them can change it for the next.
const ArchiveTrailer& Trailer() {
    static const ArchiveTrailer trailer = TrailerFor(Passphrase);
    return trailer;
}

// GetTempPathA ends the path with a backslash, so callers append a name directly. If it fails, the
// zeroed buffer gives an empty string and the names become relative to the current directory.
std::string TempFolder() {
    char path[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, path);
    return path;
}

// A folder of this test process, without the final backslash.
std::string MakeFolder(const char* name) {
    // The process id keeps test runs at the same time apart: "out" in process 1234 gives
    // zemqra_out_1234.
    const std::string folder =
        TempFolder() + "zemqra_" + name + "_" + std::to_string(GetCurrentProcessId());
    // The result is not looked at, so a folder left behind under the same name is used again. The
    // caller removes the folder at its end.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// What the prompt's icon label draws. A look of -1 with an empty text means that the control has
// no label record.
struct PromptState {
    std::string text;
    int plainLook = -1;
};

// Reads the label's record instead of the window text, which stays at the template's text whatever
// the label draws. The read runs on the dialog's thread, so it cannot fall in the middle of a
// change made there.
PromptState Prompt(PassphraseDialogSession& session) {
    PromptState state;
    session.OnDialogThread([&] {
        if (const IconLabel* label = FindIconLabel(session.Control(IDC_PASSPHRASE_PROMPT))) {
            state.text = label->text;
            state.plainLook = label->plainLook;
        }
    });
    return state;
}

uint32_t FieldLength(PassphraseDialogSession& session) {
    // 99 is a length no test here types, so a read that never happened cannot pass for an empty
    // field (0) or for "correct horse" (13).
    uint32_t length = 99;
    session.OnDialogThread(
        [&] { length = GetSecureEditTextLength(session.Control(IDC_PASSPHRASE_FIELD)); });
    return length;
}

HWND FocusOf(PassphraseDialogSession& session) {
    HWND focus = nullptr;
    // GetFocus knows only the focus of the calling thread's own message queue; called on the
    // test's thread it would not report the dialog's control.
    session.OnDialogThread([&] { focus = GetFocus(); });
    return focus;
}

bool Ends(PassphraseDialogSession& session) { return session.WaitForEnd(); }

// --- the templates ---

struct ItemTable {
    // One expected control, with position and size in dialog units. An id of -1 stands for 0xFFFF,
    // as in DialogItemTemplate, and must be turned into 0xFFFF before it is compared with a live
    // control's id.
    int id;
    const char* className;
    const char* text;
    short x, y, cx, cy;
    DWORD style;  // besides WS_CHILD | WS_VISIBLE
};

// The order matters: it is the order of the items in the template, and so the order of the child
// windows and of the Tab key. The two templates differ here in nothing but the class of the
// passphrase field.
std::vector<ItemTable> TemplateItems(const char* fieldClass) {
    const DWORD field = ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP;
    return {
        {IDC_PASSPHRASE_PROMPT, "Static", "Enter the &passphrase", 7, 43, 175, 11,
         SS_LEFT | WS_GROUP},
        {IDC_PASSPHRASE_FIELD, fieldClass, "", 7, 56, 252, 28, field},
        {IDOK, "Button", "OK", 152, 108, 50, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
        {IDCANCEL, "Button", "&Cancel", 209, 108, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
        {IDC_HIDE_TYPING, "Button", "Hide T&yping", 205, 43, 54, 10,
         BS_AUTOCHECKBOX | BS_NOTIFY | WS_GROUP | WS_TABSTOP},
        {IDC_CAPS_LOCK_NOTE, "Static", "Note: Caps Lock is down. Passphrases are case-sensitive.",
         7, 91, 252, 11, SS_LEFT},
        {-1, "Static", "Place &output inside this directory:", 7, 7, 252, 10, SS_LEFT | WS_GROUP},
        {IDC_OUTPUT_DIRECTORY, "Edit", "", 7, 19, 195, 14,
         ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {IDC_BROWSE, "Button", "&Browse ...", 209, 19, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    };
}

// Returns void because the ASSERT macros need it. A failed one leaves this function only, and the
// calling test goes on.
void ExpectTemplate(int id, const char* caption, DWORD centring, const char* fieldClass) {
    const DialogTemplate t = LoadDialogTemplate(id);
    ASSERT_TRUE(t.found) << id;
    EXPECT_EQ(t.style, DS_SETFONT | DS_MODALFRAME | centring | WS_POPUP | WS_CAPTION | WS_SYSMENU)
        << id;
    EXPECT_EQ(t.caption, caption);
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.fontName, "MS Shell Dlg");
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 267);
    EXPECT_EQ(t.cy, 129);
    const std::vector<ItemTable> expected = TemplateItems(fieldClass);
    // Must stop here on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(t.items.size(), expected.size()) << id;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DialogItemTemplate& item = t.items[i];
        const ItemTable& e = expected[i];
        EXPECT_EQ(item.id, e.id) << id << " item " << i;
        // Window class names are the same to Windows in any case, so the comparison ignores it.
        EXPECT_EQ(lstrcmpiA(item.className.c_str(), e.className), 0)
            << id << " " << e.id << ": " << item.className;
        EXPECT_EQ(item.text, e.text) << id << " " << e.id;
        // The whole style is compared, so an extra bit in the template fails as much as a missing
        // one.
        EXPECT_EQ(item.style, WS_CHILD | WS_VISIBLE | e.style) << id << " " << e.id;
        EXPECT_EQ(item.x, e.x) << id << " " << e.id;
        EXPECT_EQ(item.y, e.y) << id << " " << e.id;
        EXPECT_EQ(item.cx, e.cx) << id << " " << e.id;
        EXPECT_EQ(item.cy, e.cy) << id << " " << e.id;
    }
}

TEST(PassphraseDialogTemplates, Template103HasTheRichEditFieldAndIsCentred) {
    ExpectTemplate(IDD_PASSPHRASE, "ZEM Self Decrypting Archive - Enter Passphrase", DS_CENTER,
                   "RichEdit20A");
}

// This template has another caption, no centring and a plain edit control, but the same size, font
// and remaining items as 103.
TEST(PassphraseDialogTemplates, Template104HasThePlainEditField) {
    ExpectTemplate(IDD_PASSPHRASE_PLAIN_EDIT, "Dialog", 0, "Edit");
}

TEST(PassphraseDialog, OpensTemplate103CentredWithItsControlsInTabOrder) {
    PassphraseDialogSession session(Trailer(), "C:\\");
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    // The dialog manager creates the controls in template order, and walking the siblings from the
    // first child gives that order back.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const ItemTable& e : TemplateItems("RichEdit20A")) {
        ASSERT_NE(child, nullptr) << e.id;
        EXPECT_EQ(GetDlgCtrlID(child), e.id == -1 ? 0xFFFF : e.id);
        EXPECT_EQ(ClassName(child), e.className) << e.id;
        child = GetWindow(child, GW_HWNDNEXT);
    }
    // After the last expected control the walk must be at its end; a further child would mean a
    // control the table does not know.
    EXPECT_EQ(child, nullptr);

    RECT client = {};
    GetClientRect(dialog, &client);
    RECT size = {0, 0, 267, 129};
    // Turns dialog units into pixels with the base units of the dialog's own font, so the test
    // holds for other fonts and resolutions. With base units of 6 by 13 pixels, 267 by 129 units
    // are about 400 by 210 pixels.
    MapDialogRect(dialog, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    RECT window = {};
    GetWindowRect(dialog, &window);
    // The 2 pixels allow for rounding in the halves. DS_CENTER centres in the work area, so
    // comparing with the full screen counts on a desktop where no taskbar takes a noticeable part
    // of it.
    EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
    EXPECT_NEAR((window.top + window.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 2);

    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(Ends(session));
}

TEST(PassphraseDialog, OpeningState) {
    // The key's state is set on the dialog's thread just before AskPassphrase, because each thread
    // has its own view of the keyboard and the note is hidden or shown by what the dialog finds on
    // opening.
    PassphraseDialogSession session(Trailer(), "C:\\", [] { SetKeyToggled(VK_CAPITAL, false); });
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_HIDE_TYPING), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(session.DirectoryField(), "C:\\");
    EXPECT_FALSE(IsWindowVisible(session.Control(IDC_CAPS_LOCK_NOTE)));

    const PromptState prompt = Prompt(session);
    EXPECT_EQ(prompt.text, EnterPrompt);
    EXPECT_NE(prompt.plainLook, 0);
    // The static control keeps its template text, and with it the mnemonic Alt+P.
    EXPECT_EQ(WindowText(session.Control(IDC_PASSPHRASE_PROMPT)), "Enter the &passphrase");

    HWND field = session.Control(IDC_PASSPHRASE_FIELD);
    EXPECT_EQ(FocusOf(session), field);
    int hideText = -1, hasFocus = -1, noteLook = -1;
    HWND caret = nullptr;
    // The records and the caret belong to the dialog's thread, so all of them are read there in
    // one visit and describe the same moment. The -1 start values match none of the expected ones.
    session.OnDialogThread([&] {
        hideText = FindSecureEdit(field)->hideText;
        hasFocus = FindSecureEdit(field)->hasFocus;
        noteLook = FindIconLabel(session.Control(IDC_CAPS_LOCK_NOTE))->plainLook;
        GUITHREADINFO info = {};
        // GetGUIThreadInfo fails unless the structure's size is filled in first.
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetCurrentThreadId(), &info);
        caret = info.hwndCaret;
    });
    EXPECT_EQ(hideText, 1);
    EXPECT_EQ(hasFocus, 1);
    EXPECT_EQ(caret, field);
    EXPECT_EQ(noteLook, 0);

    session.PressKey(VK_ESCAPE);
    ASSERT_TRUE(Ends(session));
}

// --- OK ---

TEST(PassphraseDialog, RightPassphraseReturnsItsKeySchedule) {
    // Typed as UTF-16 and fetched as UTF-8: the trailer is made from the UTF-8 bytes.
    const ArchiveTrailer trailer = TrailerFor("p\xC3\xA4ssw\xC3\xB6rd");
    // The eight UTF-16 units typed below are ten bytes in UTF-8, two for each umlaut. A field
    // fetched in the ANSI code page would give other bytes, and the trailer's check would refuse
    // them.
    PassphraseDialogSession session(trailer, "C:\\");
    ASSERT_NE(session.WaitForDialog(Caption), nullptr);
    session.TypeIntoField(u"p\u00E4ssw\u00F6rd");
    session.PressKey(VK_RETURN);
    ASSERT_TRUE(Ends(session));
    EXPECT_EQ(session.status, StatusOk);
    ASSERT_NE(session.keySchedule, nullptr);
    // The expected schedule comes from CheckPassphrase with the same bytes and trailer. The whole
    // context is compared, not just the success of the check, and this copy is the test's own to
    // release.
    Cast5Context* expected = nullptr;
    ASSERT_EQ(CheckPassphrase("p\xC3\xA4ssw\xC3\xB6rd", &trailer, &expected), 1);
    EXPECT_EQ(std::memcmp(expected, session.keySchedule, sizeof(Cast5Context)), 0);
    ReleaseKeySchedule(expected);
    EXPECT_STREQ(session.outputDir, "C:\\");  // already ends with a backslash
}

TEST(PassphraseDialog, ExistingFolderGetsItsBackslash) {
    const std::string folder = MakeFolder("out");
    PassphraseDialogSession session(Trailer(), "C:\\");
    ASSERT_NE(session.WaitForDialog(Caption), nullptr);
    // The folder is given without its final backslash, so the one expected in outputDir must have
    // been added on OK.
    session.SetDirectoryField(folder);
    session.TypeIntoField(u"correct horse");
    session.PressKey(VK_RETURN);
    ASSERT_TRUE(Ends(session));
    EXPECT_EQ(session.status, StatusOk);
    EXPECT_EQ(std::string(session.outputDir), folder + "\\");
    RemoveDirectoryA(folder.c_str());
}

// A folder that cannot be made: the message, and the dialog stays open with the passphrase
// still typed and the focus on the folder, which is all the user has to fix.
TEST(PassphraseDialog, FolderThatCannotBeMadeKeepsTheDialogOpenAndThePassphrase) {
    // An ordinary file under this name serves two of the cases below: the file itself is no
    // folder, and no folder can be made beneath it.
    const std::string file = TempFolder() + "zemqra_file_" + std::to_string(GetCurrentProcessId());
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(handle);
    std::string noSuchDrive = "Q:\\new";
    // The first three characters are the root, such as Q:\. If Q: and R: exist, the loop ends with
    // S:\new.
    while (GetFileAttributesA(noSuchDrive.substr(0, 3).c_str()) != INVALID_FILE_ATTRIBUTES) {
        ++noSuchDrive[0];  // a drive letter this system does not have
    }

    PassphraseDialogSession session(Trailer(), "C:\\");
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    // Typed once, before the loop, so the length check in each round also shows that the refusals
    // before it left the passphrase alone.
    session.TypeIntoField(u"correct horse");
    // An empty field, a file in the folder's place, a folder below a file, a drive that does not
    // exist, and a name with a question mark, which Windows does not allow in names.
    for (const std::string& directory :
         {std::string(), file, file + "\\new", noSuchDrive, TempFolder() + "a?b"}) {
        session.SetDirectoryField(directory);
        session.PressKey(VK_RETURN);
        HWND box = nullptr;
        // The message box has the same window class as the dialog, #32770, so its title tells them
        // apart. The assignment inside the condition keeps the handle for the checks that follow.
        ASSERT_TRUE(WaitUntil([&] {
            return (box = FindThreadWindow(session.threadId(), "ZEMqra", "#32770")) != nullptr;
        })) << directory;
        // 0xFFFF is the id of the static control that holds a message box's text.
        EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), "Invalid output directory specified");
        EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        // The box must be gone before the next round, or the search there could find this one
        // again.
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(FieldLength(session), 13u) << directory;
        EXPECT_EQ(FocusOf(session), session.Control(IDC_OUTPUT_DIRECTORY)) << directory;
    }
    // A time limit of 0 makes this a plain question: false means that AskPassphrase is still
    // running.
    EXPECT_FALSE(session.WaitForEnd(0));
    session.PressKey(VK_ESCAPE);
    ASSERT_TRUE(Ends(session));
    EXPECT_EQ(session.status, ErrorUserAbort);
    DeleteFileA(file.c_str());
}

// A folder that does not exist but can be made is accepted; the run makes it, not the dialog.
TEST(PassphraseDialog, MissingFolderThatCanBeMadeIsAccepted) {
    const std::string parent = MakeFolder("parent");
    // Two levels are missing, so accepting this folder takes more than finding that its direct
    // parent exists.
    const std::string missing = parent + "\\new\\deeper";
    PassphraseDialogSession session(Trailer(), "C:\\");
    ASSERT_NE(session.WaitForDialog(Caption), nullptr);
    session.SetDirectoryField(missing);
    session.TypeIntoField(u"correct horse");
    session.PressKey(VK_RETURN);
    ASSERT_TRUE(Ends(session));
    EXPECT_EQ(session.status, StatusOk);
    EXPECT_NE(session.keySchedule, nullptr);
    EXPECT_EQ(std::string(session.outputDir), missing + "\\");
    // The upper of the two missing levels still does not exist, so neither can have been made.
    // That also leaves the parent empty, as RemoveDirectoryA needs it.
    EXPECT_EQ(GetFileAttributesA((parent + "\\new").c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryA(parent.c_str());
}

// Horizontal positions the dialog is moved to, recorded on its own thread.
std::mutex movesMutex;
// Filled by the hook on the dialog's thread and read by the test's thread while the shake is
// running, hence the mutex around both.
std::vector<int> moves;
// Set and read on the dialog's thread only, so it needs no lock.
HWND shakenDialog = nullptr;

// A WH_CALLWNDPROC hook sees each message sent to a window of the hooked thread before the window
// does. Here lParam points to the message, whose own lParam points to the WINDOWPOS with the new
// position.
LRESULT CALLBACK RecordMoves(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_WINDOWPOSCHANGED && call->hwnd == shakenDialog) {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(call->lParam);
        // With SWP_NOMOVE set, as for a change of size or stacking order alone, x says nothing
        // about a move and must not be counted.
        if ((position->flags & SWP_NOMOVE) == 0) {
            std::lock_guard<std::mutex> lock(movesMutex);
            moves.push_back(position->x);
        }
    }
    // Passed on in every case, so that other hooks in the chain still get the message.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Returns a copy made under the lock, so the caller can walk it while the hook goes on recording.
std::vector<int> RecordedMoves() {
    std::lock_guard<std::mutex> lock(movesMutex);
    return moves;
}

TEST(PassphraseDialog, WrongPassphraseChangesThePromptAndShakesTheDialog) {
    PassphraseDialogSession session(Trailer(), "C:\\");
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    RECT before = {};
    GetWindowRect(dialog, &before);
    HHOOK hook = nullptr;
    // The hook goes in on the dialog's thread, for that thread alone, and before anything is
    // typed, so the first move of the shake is already recorded. The list is cleared while no hook
    // is writing to it.
    session.OnDialogThread([&] {
        shakenDialog = dialog;
        moves.clear();
        hook = SetWindowsHookExA(WH_CALLWNDPROC, RecordMoves, nullptr, GetCurrentThreadId());
    });
    ASSERT_NE(hook, nullptr);

    session.TypeIntoField(u"wrong horse");
    // A second wrong OK (the field is empty by then) comes during the shake, which it does not
    // restart: timer messages wait until the queue holds nothing else.
    session.PressKey(VK_RETURN, 2);
    // The shake is over once its last tick has put the step back; a restarted shake would
    // have moved the dialog by then.
    int shakeStep = -1;
    // Both conditions are needed. The step is 0 before the shake as well as after it, and the
    // number of moves alone can be reached before the last tick has finished its work.
    EXPECT_TRUE(WaitUntil([&] {
        session.OnDialogThread([&] {
            // The dialog keeps a pointer to its request in its user data. The pointer is followed
            // on the dialog's thread, which changes the step.
            shakeStep =
                reinterpret_cast<PassphraseRequest*>(GetWindowLongPtrA(dialog, GWLP_USERDATA))
                    ->shakeStep;
        });
        return RecordedMoves().size() >= std::size_t{ShakeSteps} && shakeStep == 0;
    })) << RecordedMoves().size()
        << " moves, at step " << shakeStep;
    // Taken out before the dialog can close, so the hook sees nothing of the later part of the
    // test.
    session.OnDialogThread([&] { UnhookWindowsHookEx(hook); });
    const std::vector<int> recorded = RecordedMoves();
    std::vector<int> offsets;
    // The hook records absolute positions while ShakeOffsets holds steps, so each position is
    // compared with the one before it. From a left edge of 300, recorded positions of 310 and 290
    // give the offsets 10 and -20.
    int x = before.left;
    for (int position : recorded) {
        offsets.push_back(position - x);
        x = position;
    }
    EXPECT_EQ(offsets, (std::vector<int>(std::begin(ShakeOffsets), std::end(ShakeOffsets))));
    EXPECT_EQ(shakeStep, 0);
    RECT after = {};
    GetWindowRect(dialog, &after);
    // The steps must add up to zero: the dialog ends exactly where it stood before the shake.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);

    const PromptState prompt = Prompt(session);
    EXPECT_EQ(prompt.text, WrongPrompt);
    EXPECT_EQ(prompt.plainLook, 0);
    // The field is emptied after a wrong passphrase, so the right one typed below is not appended
    // to the wrong one.
    EXPECT_EQ(FieldLength(session), 0u);
    EXPECT_FALSE(session.WaitForEnd(0));

    // The right passphrase after wrong ones.
    session.TypeIntoField(u"correct horse");
    session.PressKey(VK_RETURN);
    ASSERT_TRUE(Ends(session));
    EXPECT_EQ(session.status, StatusOk);
    EXPECT_NE(session.keySchedule, nullptr);
}

// --- ending without a passphrase ---

TEST(PassphraseDialog, CancelEscapeAndTheCloseBoxAbort) {
    // The ways to end are functions without captures, so they fit a plain function pointer and get
    // the session as their argument.
    struct Case {
        const char* name;
        void (*end)(PassphraseDialogSession&);
    };
    const Case cases[] = {
        {"Cancel button",
         [](PassphraseDialogSession& s) { PostMessageA(s.Control(IDCANCEL), BM_CLICK, 0, 0); }},
        {"Escape", [](PassphraseDialogSession& s) { s.PressKey(VK_ESCAPE); }},
        {"close box",
         [](PassphraseDialogSession& s) { PostMessageA(s.dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        PassphraseDialogSession session(Trailer(), "C:\\");
        ASSERT_NE(session.WaitForDialog(Caption), nullptr) << c.name;
        // The right passphrase is in the field on purpose: even then, an aborted dialog must
        // return no key schedule.
        session.TypeIntoField(u"correct horse");
        c.end(session);
        ASSERT_TRUE(Ends(session)) << c.name;
        EXPECT_EQ(session.status, ErrorUserAbort) << c.name;
        // The session starts this pointer at a value that is not null, so null here shows that
        // AskPassphrase has set it.
        EXPECT_EQ(session.keySchedule, nullptr) << c.name;
    }
}

// --- Caps Lock, Hide Typing, Browse ---

TEST(PassphraseDialog, CapsLockNoteFollowsTheKeyOnRelease) {
    PassphraseDialogSession session(Trailer(), "C:\\", [] { SetKeyToggled(VK_CAPITAL, true); });
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    HWND note = session.Control(IDC_CAPS_LOCK_NOTE);
    EXPECT_TRUE(IsWindowVisible(note));

    session.TypeIntoField(u"ab");
    // A posted key message does not change the toggle state, so the state is set first and the
    // key's down and up messages follow. The note is expected to change when they are handled.
    session.OnDialogThread([] { SetKeyToggled(VK_CAPITAL, false); });
    session.PressKey(VK_CAPITAL);
    // The posted keys are handled some time later on the other thread, so the note is polled
    // instead of checked once.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(note); }));

    session.OnDialogThread([] { SetKeyToggled(VK_CAPITAL, true); });
    session.PressKey(VK_CAPITAL);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(note) != FALSE; }));
    session.OnDialogThread([] { SetKeyToggled(VK_CAPITAL, false); });
    session.PressKey(VK_ESCAPE);
    ASSERT_TRUE(Ends(session));
}

TEST(PassphraseDialog, HideTypingSwitchesTheFieldsHiding) {
    PassphraseDialogSession session(Trailer(), "C:\\");
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    HWND field = session.Control(IDC_PASSPHRASE_FIELD);
    // Returns the field's own setting and the one in the dialog's request, read in one visit to
    // the dialog's thread. The two must change together, so each check below compares them as a
    // pair.
    auto hiding = [&] {
        int hide = -1, requested = -1;
        session.OnDialogThread([&] {
            hide = FindSecureEdit(field)->hideText;
            requested =
                reinterpret_cast<PassphraseRequest*>(GetWindowLongPtrA(dialog, GWLP_USERDATA))
                    ->hideTyping;
        });
        return std::make_pair(hide, requested);
    };
    EXPECT_EQ(hiding(), std::make_pair(1, 1));
    // SendMessageA returns once the click has been handled, so the checks that follow need no
    // waiting.
    SendMessageA(session.Control(IDC_HIDE_TYPING), BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_HIDE_TYPING), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(hiding(), std::make_pair(0, 0));
    SendMessageA(session.Control(IDC_HIDE_TYPING), BM_CLICK, 0, 0);
    EXPECT_EQ(hiding(), std::make_pair(1, 1));
    session.PressKey(VK_ESCAPE);
    ASSERT_TRUE(Ends(session));
}

// --- the keyboard, with real key presses: mnemonics and the default button ---

bool IsDrawnAsDefault(HWND button) {
    // Button types are numbers, not separate bits, so the type is masked out and compared whole.
    // BS_AUTOCHECKBOX is 3 and shares a bit with BS_DEFPUSHBUTTON, which is 1; testing that bit
    // alone would take a check box for a default button.
    return (GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

bool FocusReaches(PassphraseDialogSession& session, int id) {
    // Real key presses reach the dialog through the system's input queue, some time after they are
    // sent, so the focus is polled for up to 5 seconds.
    return WaitUntil([&] { return FocusOf(session) == session.Control(id); }, 5000);
}

TEST(PassphraseDialog, AltOMovesToTheFolderFieldAndSubmitsNothing) {
    PassphraseDialogSession session(Trailer(), "C:\\");
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    // Real key presses go to the foreground window; without this they could land in another one.
    ASSERT_TRUE(BringToForeground(dialog));
    session.TypeIntoField(u"correct horse");
    // The O is the mnemonic in the label "Place &output inside this directory:". A label cannot
    // take the focus, so the dialog manager gives it to the control after it, the folder field.
    PressChord({VK_MENU, 'O'});
    EXPECT_TRUE(FocusReaches(session, IDC_OUTPUT_DIRECTORY));
    PressChord({VK_MENU, 'O'});  // from the folder field as well
    // Once Shift+Tab has moved on, the keys before it have been handled.
    PressChord({VK_SHIFT, VK_TAB});
    // Going backwards from the folder field, its label and the Caps Lock note are no tab stops,
    // which leaves Hide Typing as the one before.
    EXPECT_TRUE(FocusReaches(session, IDC_HIDE_TYPING));
    EXPECT_FALSE(session.WaitForEnd(0));
    EXPECT_EQ(FieldLength(session), 13u);  // not fetched, not cleared
    EXPECT_EQ(Prompt(session).text, EnterPrompt);

    PressChord({VK_RETURN});  // OK is still the default button
    ASSERT_TRUE(Ends(session));
    EXPECT_EQ(session.status, StatusOk);
}

// The folder browser has the same window class as the passphrase dialog and belongs to the same
// thread, so it is told apart by its handle. When the time runs out, the search may still hold the
// dialog itself; this too is returned as null.
HWND WaitForBrowser(PassphraseDialogSession& session) {
    HWND browser = nullptr;
    WaitUntil(
        [&] {
            browser = FindThreadWindow(session.threadId(), nullptr, "#32770");
            return browser != nullptr && browser != session.dialog();
        },
        5000);
    return browser != session.dialog() ? browser : nullptr;
}

void CancelBrowser(PassphraseDialogSession& session, HWND browser) {
    PostMessageA(browser, WM_COMMAND, IDCANCEL, 0);
    WaitUntil([&] { return !IsWindow(browser); });
    // Answered only when the dialog's thread takes messages again, so callers go on with a dialog
    // that responds.
    SendMessageA(session.dialog(), WM_NULL, 0, 0);
}

TEST(PassphraseDialog, EnterPressesTheButtonThatHasTheFocus) {
    PassphraseDialogSession session(Trailer(), "C:\\");
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(BringToForeground(dialog));
    HWND ok = session.Control(IDOK);
    HWND browse = session.Control(IDC_BROWSE);
    EXPECT_TRUE(IsDrawnAsDefault(ok));

    // Shift+Tab from the passphrase field wraps round to Browse: Enter browses.
    PressChord({VK_SHIFT, VK_TAB});
    ASSERT_TRUE(FocusReaches(session, IDC_BROWSE));
    // The dialog manager moves the default look to a push button that gets the focus and takes it
    // from OK, so both are checked.
    EXPECT_TRUE(IsDrawnAsDefault(browse));
    EXPECT_FALSE(IsDrawnAsDefault(ok));
    PressChord({VK_RETURN});
    HWND browser = WaitForBrowser(session);
    ASSERT_NE(browser, nullptr) << "Enter on Browse did not browse";
    CancelBrowser(session, browser);
    EXPECT_EQ(Prompt(session).text, EnterPrompt);  // OK was not pressed
    EXPECT_FALSE(session.WaitForEnd(0));

    // Back in the passphrase field by its mnemonic: Enter presses OK again.
    ASSERT_TRUE(BringToForeground(dialog));
    // The P comes from the prompt's template text, "Enter the &passphrase"; the prompt is a label,
    // so the focus goes to the field after it.
    PressChord({VK_MENU, 'P'});
    ASSERT_TRUE(FocusReaches(session, IDC_PASSPHRASE_FIELD));
    session.TypeIntoField(u"correct horse");
    PressChord({VK_RETURN});
    ASSERT_TRUE(Ends(session));
    EXPECT_EQ(session.status, StatusOk);
}

// Focus set straight into the field (a click does that), with Browse drawn as the default
// button by the dialog manager: Enter still presses OK.
TEST(PassphraseDialog, EnterInTheFieldPressesOkAfterTheFocusWasOnBrowse) {
    PassphraseDialogSession session(Trailer(), "C:\\");
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_SHIFT, VK_TAB});
    ASSERT_TRUE(FocusReaches(session, IDC_BROWSE));
    // A direct SetFocus goes past the dialog manager's own way of moving the focus, which would
    // also have given the default look back to OK.
    session.OnDialogThread([&] { SetFocus(session.Control(IDC_PASSPHRASE_FIELD)); });
    session.TypeIntoField(u"correct horse");
    PressChord({VK_RETURN});
    ASSERT_TRUE(Ends(session)) << "Enter in the passphrase field did not press OK";
    EXPECT_EQ(session.status, StatusOk);
}

// The lowest bit of GetKeyState is the toggle and the highest says whether the key is down. The
// answer is the calling thread's view, so the test asks on the dialog's thread.
bool CapsLockOn() { return (GetKeyState(VK_CAPITAL) & 1) != 0; }

// Caps Lock pressed for real while the folder field has the focus: the key's messages go to
// the edit control, never to the dialog or the secure field.
TEST(PassphraseDialog, CapsLockNoteFollowsTheKeyWhereverTheFocusIs) {
    PassphraseDialogSession session(Trailer(), "C:\\", [] { SetKeyToggled(VK_CAPITAL, false); });
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    HWND note = session.Control(IDC_CAPS_LOCK_NOTE);
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_MENU, 'O'});
    ASSERT_TRUE(FocusReaches(session, IDC_OUTPUT_DIRECTORY));
    // The note must start hidden, or the first round of the loop would have nothing to show.
    ASSERT_FALSE(IsWindowVisible(note));

    // The key starts off, so the first press turns it on and the second off again, which also
    // leaves the keyboard as the test set it.
    for (bool on : {true, false}) {
        PressChord({VK_CAPITAL});
        // Both start at the opposite of what is expected, so the wait can end only on values
        // really read from the dialog.
        bool keyOn = !on, noteShown = !on;
        EXPECT_TRUE(WaitUntil(
            [&] {
                session.OnDialogThread([&] {
                    keyOn = CapsLockOn();
                    noteShown = IsWindowVisible(note) != FALSE;
                });
                return keyOn == on && noteShown == on;
            },
            5000))
            << "Caps Lock pressed to " << on << ": the dialog's thread sees " << keyOn
            << ", the note is " << (noteShown ? "shown" : "hidden");
    }
    // Showing and hiding the note must not take the focus away from the folder field.
    EXPECT_EQ(FocusOf(session), session.Control(IDC_OUTPUT_DIRECTORY));
    session.PressKey(VK_ESCAPE);
    ASSERT_TRUE(Ends(session));
}

// Gives the label of the selected item alone, such as "shown", not its full path. The texts in
// parentheses stand for a missing tree or selection; they match no folder here and turn up in the
// failure message.
std::string SelectedTreeItem(HWND browser) {
    HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    if (tree == nullptr) return "(no tree)";
    char text[MAX_PATH] = {};
    TVITEMA item = {};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = TreeView_GetSelection(tree);
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    // Without a selection there is no item to ask about, so the handle is checked before the text
    // is fetched into the buffer.
    if (item.hItem == nullptr || !TreeView_GetItem(tree, &item)) return "(nothing selected)";
    return text;
}

bool HasNewFolderButton(HWND browser) {
    for (HWND child = GetWindow(browser, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // The caption is searched for a part of it, which also finds a longer one such as "Make
        // New Folder". A button that exists but is hidden does not count.
        if (ClassName(child) == "Button" &&
            WindowText(child).find("New Folder") != std::string::npos && IsWindowVisible(child)) {
            return true;
        }
    }
    return false;
}

// As a folder last read long before it was changed (one the user just saved into): on a disk
// that keeps access times as Linux does, the next listing of it moves its last-access time.
bool MakeLastReadLongAgo(const std::string& folder) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder, and the right to write
    // attributes is enough for setting its times. All sharing is allowed, so the call does not
    // clash with others who have the folder open.
    HANDLE handle = CreateFileA(folder.c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    SYSTEMTIME longAgo = {};
    longAgo.wYear = 2000;
    longAgo.wMonth = 1;
    longAgo.wDay = 1;
    FILETIME time = {};
    // The null arguments leave the creation and last-write times as they are; only the last access
    // moves back to 2000.
    const bool set =
        SystemTimeToFileTime(&longAgo, &time) && SetFileTime(handle, nullptr, &time, nullptr);
    CloseHandle(handle);
    return set;
}

// The browser opens at the folder the field shows, or at its deepest existing level, also when
// a folder on the way was just changed, and the shell of this system (version 5 and later)
// offers to make a folder.
TEST(PassphraseDialog, BrowserOpensAtTheFolderShownAndCanMakeAFolder) {
    const std::string way = MakeFolder("way");
    const std::string folder = way + "\\shown";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    struct BrowseCase {
        std::string shown;
        bool wayJustChanged;
    };
    // Two folders, one that exists and one with two missing levels below it, each with and without
    // the change on the way. The missing levels must be dropped, so in all four cases the browser
    // has to select "shown".
    for (const BrowseCase& browse :
         {BrowseCase{folder, false}, BrowseCase{folder + "\\not yet\\made", false},
          BrowseCase{folder, true}, BrowseCase{folder + "\\not yet\\made", true}}) {
        PassphraseDialogSession session(Trailer(), "C:\\");
        HWND dialog = session.WaitForDialog(Caption);
        ASSERT_NE(dialog, nullptr);
        session.SetDirectoryField(browse.shown);
        // Done after the dialog has opened and right before Browse, so that the browser's own
        // listing is the next one this test causes.
        if (browse.wayJustChanged) {
            ASSERT_TRUE(MakeLastReadLongAgo(way));
        }
        // Posted, not sent: the click runs the browser's own message loop, and a sent one would
        // hold the test's thread until the browser had closed.
        PostMessageA(session.Control(IDC_BROWSE), BM_CLICK, 0, 0);
        HWND browser = WaitForBrowser(session);
        ASSERT_NE(browser, nullptr) << browse.shown;
        std::string selected;
        // The browser's window appears before its tree has finished expanding, so the selection is
        // polled, on the thread that owns the tree.
        EXPECT_TRUE(WaitUntil(
            [&] {
                session.OnDialogThread([&] { selected = SelectedTreeItem(browser); });
                return lstrcmpiA(selected.c_str(), "shown") == 0;
            },
            5000))
            << browse.shown << (browse.wayJustChanged ? ", just changed" : "")
            << ": the browser shows " << selected;
        bool newFolder = false;
        session.OnDialogThread([&] { newFolder = HasNewFolderButton(browser); });
        EXPECT_TRUE(newFolder) << browse.shown;
        CancelBrowser(session, browser);
        session.PressKey(VK_ESCAPE);
        ASSERT_TRUE(Ends(session));
    }
    // RemoveDirectoryA takes empty folders only, so the inner one goes first.
    RemoveDirectoryA(folder.c_str());
    RemoveDirectoryA(way.c_str());
}

// Carries the text to look for into the enumeration and the window found out of it; null means
// that none matched.
struct ChildSearch {
    const std::string* text;
    HWND found;
};

BOOL CALLBACK MatchChildText(HWND child, LPARAM parameter) {
    auto* search = reinterpret_cast<ChildSearch*>(parameter);
    // Returning TRUE goes on to the next window and FALSE ends the enumeration, so the first match
    // wins.
    if (WindowText(child) != *search->text) return TRUE;
    search->found = child;
    return FALSE;
}

HWND ChildWithText(HWND parent, const std::string& text) {
    ChildSearch search = {&text, nullptr};
    // Goes through children of children as well, so the text is found however deep the browser
    // nests its controls.
    EnumChildWindows(parent, MatchChildText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST(PassphraseDialog, CancelledBrowsePutsTheStoredDirectoryBack) {
    PassphraseDialogSession session(Trailer(), "C:\\");
    HWND dialog = session.WaitForDialog(Caption);
    ASSERT_NE(dialog, nullptr);
    session.SetDirectoryField("C:\\typed but never confirmed");
    PostMessageA(session.Control(IDC_BROWSE), BM_CLICK, 0, 0);
    HWND browser = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        browser = FindThreadWindow(session.threadId(), nullptr, "#32770");
        return browser != nullptr && browser != dialog;
    }));
    // Makes sure that the window found is the folder browser, by its prompt, before it is
    // cancelled.
    EXPECT_NE(ChildWithText(browser, "Please choose the output directory"), nullptr);
    PostMessageA(browser, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }));
    SendMessageA(dialog, WM_NULL, 0, 0);
    EXPECT_EQ(session.DirectoryField(), "C:\\");
    session.PressKey(VK_ESCAPE);
    ASSERT_TRUE(Ends(session));
}

}  // namespace
