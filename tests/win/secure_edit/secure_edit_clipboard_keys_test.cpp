// The clipboard keys and the context menu, pressed for real in the focused secure field over
// a rich edit and over a plain edit: the control underneath keeps an empty text, read from
// outside as another program would read it, the typed text stays as it was and the clipboard
// is never read or written. Runs on the NT family and with Wine reporting Windows 95.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "secure_edit/secure_edit.h"
#include "tests/win/secure_edit/secure_edit_fixture.h"
#include "tests/win/support/clipboard_text.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/real_input.h"

namespace {

constexpr char ClipboardSecret[] = "pasted secret";

// The class of the field: the rich edit of template 103, the plain edit of template 104.
class ClipboardKeys : public SecureEditFixture, public testing::WithParamInterface<const char*> {
   protected:
    // A focused field in the foreground window, taken over, with typed entered by real keys.
    HWND FocusedField(const std::string& typed) {
        HWND field = AddField(WS_BORDER, GetParam());
        EXPECT_TRUE(BringToForeground(window));
        SetFocus(field);
        Attach(field);
        for (char letter : typed) {
            const WORD key = static_cast<WORD>(letter - 'a' + 'A');
            Press({key});
        }
        return field;
    }

    // Presses the chord and handles it; the first key is released last.
    void Press(const std::vector<WORD>& keys) {
        spied.clear();
        PressChord(keys);
        const WORD last = keys.front();
        EXPECT_TRUE(PumpMessagesUntil([&] { return SpySaw(WM_KEYUP, last); })) << last;
    }
};

// The run says which platform it stands for, so that a run meant for Windows 95 cannot pass
// as another.
TEST(ClipboardKeysPlatform, IsTheOneThisRunExpects) {
    const char* expected = std::getenv("ZEMQRA_EXPECT_WINDOWS_95");
    if (expected != nullptr && std::string(expected) == "1") {
        EXPECT_EQ(PlatformId(), static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
        EXPECT_EQ(MinorVersion(), 0u);
    } else {
        EXPECT_EQ(PlatformId(), static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    }
}

struct ChordCase {
    const char* name;
    std::vector<WORD> keys;
    const char* typed;  // entered before the chord
};

TEST_P(ClipboardKeys, NeverReachTheControlUnderneathOrTheClipboard) {
    const ChordCase cases[] = {
        {"Ctrl+V into the empty field", {VK_CONTROL, 'V'}, ""},
        {"Shift+Insert into the empty field", {VK_SHIFT, VK_INSERT}, ""},
        {"Ctrl+V after typing", {VK_CONTROL, 'V'}, "ab"},
        {"Shift+Insert after typing", {VK_SHIFT, VK_INSERT}, "ab"},
        {"Ctrl+C", {VK_CONTROL, 'C'}, "ab"},
        {"Ctrl+X", {VK_CONTROL, 'X'}, "ab"},
        {"Ctrl+Insert", {VK_CONTROL, VK_INSERT}, "ab"},
        {"Shift+Delete", {VK_SHIFT, VK_DELETE}, "ab"},
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND field = FocusedField(c.typed);
        const std::string typedHex = FetchedHex(field);
        EXPECT_EQ(typedHex, std::string(c.typed).empty() ? "00" : "616200");
        ASSERT_TRUE(PutOnClipboard(ClipboardSecret));
        const DWORD clipboardVersion = GetClipboardSequenceNumber();

        Press(c.keys);
        EXPECT_EQ(UnderlyingText(field), "");
        EXPECT_EQ(FetchedHex(field), typedHex);
        EXPECT_EQ(ClipboardText(), ClipboardSecret);
        EXPECT_EQ(GetClipboardSequenceNumber(), clipboardVersion) << "the clipboard was written";
        DetachSecureEdit(field);
        DestroyWindow(field);
    }
}

// Answers a context menu that opens over the test's thread as a person would: presses the key
// of Paste, then Escape for whatever stays open, so that the case ends in any event.
struct ContextMenuAnswer {
    DWORD menuThread;
    bool menuSeen = false;

    static DWORD WINAPI Run(void* self) {
        auto* answer = static_cast<ContextMenuAnswer*>(self);
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 1500) {
            if (FindThreadWindow(answer->menuThread, nullptr, "#32768") != nullptr) {
                answer->menuSeen = true;
                PressChord({'P'});
                Sleep(300);
                PressChord({VK_ESCAPE});
            }
            Sleep(20);
        }
        return 0;
    }
};

TEST_P(ClipboardKeys, RightClickOpensNoMenu) {
    HWND field = FocusedField("ab");
    ASSERT_TRUE(PutOnClipboard(ClipboardSecret));
    const DWORD clipboardVersion = GetClipboardSequenceNumber();
    spied.clear();
    ContextMenuAnswer answer = {GetCurrentThreadId()};
    HANDLE answering = CreateThread(nullptr, 0, ContextMenuAnswer::Run, &answer, 0, nullptr);
    ASSERT_NE(answering, nullptr);

    RightClickOn(field);
    EXPECT_TRUE(PumpMessagesUntil([&] { return SpySaw(WM_RBUTTONUP); }));
    PumpMessagesUntil([&] { return WaitForSingleObject(answering, 0) == WAIT_OBJECT_0; });
    CloseHandle(answering);

    EXPECT_FALSE(answer.menuSeen) << "a menu opened over the field";
    EXPECT_FALSE(SpySaw(WM_CONTEXTMENU)) << "the control was asked for its context menu";
    EXPECT_EQ(UnderlyingText(field), "");
    EXPECT_EQ(FetchedHex(field), "616200");
    EXPECT_EQ(ClipboardText(), ClipboardSecret);
    EXPECT_EQ(GetClipboardSequenceNumber(), clipboardVersion);
    DetachSecureEdit(field);
}

INSTANTIATE_TEST_SUITE_P(RichAndPlainEdit, ClipboardKeys, testing::Values("RichEdit20A", "Edit"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param) == "Edit" ? "PlainEdit" : "RichEdit";
                         });

}  // namespace
