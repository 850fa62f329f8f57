// The secure field's window layer on the NT family: what reaches the underlying control, the
// clipboard and text queries, focus movement, the caret and the drawing.
#include <windows.h>
#include <gtest/gtest.h>
// After windows.h, which it needs.
#include <richedit.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "secure_edit/secure_edit.h"
#include "secure_edit/secure_edit_record.h"
#include "tests/win/secure_edit/secure_edit_fixture.h"
#include "tests/win/support/clipboard_text.h"
#include "tests/win/support/gui_support.h"
#include "win32/scoped_win.h"

namespace {

class SecureEditWindow : public SecureEditFixture {};

// The width of one unit in the display font of the NT family.
int UnitWidth(wchar_t unit) {
    LOGFONTA description = {};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    const OwnedGdiObject<HFONT> font(CreateFontIndirectA(&description));
    const MemoryDC dc(nullptr);
    const SelectedObject selected(dc.get(), font.get());
    SIZE size = {};
    GetTextExtentPoint32W(dc.get(), &unit, 1, &size);
    return size.cx;
}

POINT CaretAfterPaint(HWND field) {
    UpdateWindow(field);
    POINT caret = {-1, -1};
    GetCaretPos(&caret);
    return caret;
}

HWND CaretWindow() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    return info.hwndCaret;
}

// Pixels of the off-screen image that differ from the window background.
int InkedPixels(const SecureEdit* edit) {
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    int inked = 0;
    for (int y = 0; y < edit->clientRect.bottom; ++y) {
        for (int x = 0; x < edit->clientRect.right; ++x) {
            if (GetPixel(edit->memoryDC, x, y) != background) ++inked;
        }
    }
    return inked;
}

TEST_F(SecureEditWindow, RunsAsTheNtFamilyWithTheWideProcedure) {
    ASSERT_EQ(PlatformId(), static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    HWND field = AddField();
    Attach(field);
    EXPECT_EQ(FindSecureEdit(field)->isUnicode, 1);
    EXPECT_TRUE(IsWindowUnicode(field));
    EXPECT_EQ(GetWindowLongPtrW(field, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(SecureEditWindowProc));
    EXPECT_FALSE(SpySaw(0x04CC));  // EM_SETEDITSTYLE only on Windows 95, 98 and Me
    EXPECT_EQ(notifyCalls, 1);     // the attach call
    DetachSecureEdit(field);
}

TEST_F(SecureEditWindow, TextQueriesAndTheClipboardGetNothing) {
    HWND field = AddField();
    Attach(field);
    Type(field, u"secret");
    ASSERT_TRUE(PutOnClipboard("pasted"));
    spied.clear();

    char textA[64];
    std::memset(textA, 'x', sizeof textA);
    EXPECT_EQ(SendMessageA(field, WM_GETTEXT, sizeof textA, reinterpret_cast<LPARAM>(textA)), 0);
    EXPECT_EQ(std::string(textA, sizeof textA).find("secret"), std::string::npos);
    wchar_t textW[64] = {};
    EXPECT_EQ(SendMessageW(field, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(textW)), 0);
    EXPECT_EQ(std::wstring(textW).find(L"secret"), std::wstring::npos);
    EXPECT_EQ(GetWindowTextA(field, textA, sizeof textA), 0);

    EXPECT_EQ(SendMessageW(field, WM_COPY, 0, 0), 0);
    EXPECT_EQ(SendMessageW(field, WM_CUT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(field, WM_CLEAR, 0, 0), 0);
    EXPECT_EQ(SendMessageW(field, WM_PASTE, 0, 0), 0);
    EXPECT_EQ(ClipboardText(), "pasted");
    EXPECT_EQ(FetchedHex(field), "73656372657400");  // "secret"

    // Clipboard shortcuts arrive as control characters and are refused too.
    Type(field, u"\x03\x16\x18");
    EXPECT_EQ(FetchedHex(field), "73656372657400");

    for (UINT message : {WM_GETTEXT, WM_COPY, WM_CUT, WM_CLEAR, WM_PASTE, WM_CHAR}) {
        EXPECT_FALSE(SpySaw(message)) << "message " << message << " reached the control";
    }
    // The underlying control's own text stays empty.
    EXPECT_EQ(SendMessageW(field, WM_GETTEXTLENGTH, 0, 0), 0);
    DetachSecureEdit(field);
}

// Ways another program, an input method or the rich edit itself put text into an edit
// control. Each first shows on a control without the field that it does put text there.
struct PlantCase {
    const char* name;
    void (*plant)(HWND control);
};

// Gives "planted" on the first call and the end of the stream on the next.
DWORD CALLBACK StreamPlanted(DWORD_PTR cookie, LPBYTE buffer, LONG capacity, LONG* given) {
    bool* streamed = reinterpret_cast<bool*>(cookie);
    *given = *streamed || capacity < 7 ? 0 : 7;
    std::memcpy(buffer, "planted", static_cast<std::size_t>(*given));
    *streamed = true;
    return 0;
}

const PlantCase PlantCases[] = {
    {"WM_SETTEXT, ANSI",
     [](HWND c) { SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("planted")); }},
    {"SetWindowTextW", [](HWND c) { SetWindowTextW(c, L"planted"); }},
    {"EM_REPLACESEL",
     [](HWND c) { SendMessageA(c, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("planted")); }},
    {"EM_SETTEXTEX",
     [](HWND c) {
         SETTEXTEX how = {ST_DEFAULT, CP_ACP};
         SendMessageA(c, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                      reinterpret_cast<LPARAM>("planted"));
     }},
    {"EM_STREAMIN",
     [](HWND c) {
         bool streamed = false;
         EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&streamed), 0, StreamPlanted};
         SendMessageA(c, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
     }},
    // Not one of the field's messages: the control inserts it, and the field empties it again.
    {"WM_UNICHAR", [](HWND c) { SendMessageW(c, WM_UNICHAR, L'p', 1); }},
};

TEST_F(SecureEditWindow, TextPutIntoTheControlUnderneathNeverStays) {
    for (const PlantCase& c : PlantCases) {
        HWND plain = AddField();
        c.plant(plain);
        ASSERT_GT(SendMessageW(plain, WM_GETTEXTLENGTH, 0, 0), 0) << c.name << " plants nothing";
        DestroyWindow(plain);

        HWND field = AddField();
        Attach(field);
        Type(field, u"ab");
        c.plant(field);
        EXPECT_EQ(UnderlyingText(field), "") << c.name;
        EXPECT_EQ(FetchedHex(field), "616200") << c.name;
        DetachSecureEdit(field);
        DestroyWindow(field);
    }
}

TEST_F(SecureEditWindow, TypedCharactersAndNotifyCalls) {
    HWND field = AddField();
    Attach(field);
    ASSERT_EQ(notifyCalls, 1);

    Type(field, u"\x00E9");
    EXPECT_EQ(notifyCalls, 2);
    EXPECT_EQ(GetSecureEditTextLength(field), 2u);
    EXPECT_EQ(FetchedHex(field), "c3a900");

    // A character outside the Basic Multilingual Plane arrives as two units, in two slots.
    Type(field, u"\U0001F600");
    EXPECT_EQ(FindSecureEdit(field)->typed.length, 3);
    EXPECT_EQ(FetchedHex(field), "c3a9f49d888000");

    // Tab, Enter, Escape and other control characters: no change, no notify.
    const int before = notifyCalls;
    Type(field, u"\t\r\x1b\x01\x7f");
    EXPECT_EQ(notifyCalls, before);
    EXPECT_EQ(FindSecureEdit(field)->typed.length, 3);
    DetachSecureEdit(field);
}

TEST_F(SecureEditWindow, The256thUnitIsRefusedWithoutNotify) {
    HWND field = AddField();
    Attach(field);
    Type(field, std::u16string(255, u'a'));
    EXPECT_EQ(notifyCalls, 1 + 255);
    Type(field, u"b");
    EXPECT_EQ(notifyCalls, 1 + 255);
    EXPECT_EQ(GetSecureEditTextLength(field), 255u);
    DetachSecureEdit(field);
}

TEST_F(SecureEditWindow, BackspaceKeysReachTheControlOnlyWhenTheTextIsEmpty) {
    HWND field = AddField();
    Attach(field);
    SendKey(field, VK_BACK);
    SendMessageW(field, WM_CHAR, VK_BACK, 1);
    EXPECT_TRUE(SpySaw(WM_KEYDOWN, VK_BACK));
    EXPECT_TRUE(SpySaw(WM_KEYUP, VK_BACK));
    EXPECT_EQ(notifyCalls, 1 + 1);  // attach, key release; the empty Backspace calls nothing

    Type(field, u"ab");
    spied.clear();
    notifyCalls = 0;
    SendKey(field, VK_BACK);
    SendMessageW(field, WM_CHAR, VK_BACK, 1);
    EXPECT_FALSE(SpySaw(WM_KEYDOWN, VK_BACK));
    EXPECT_FALSE(SpySaw(WM_KEYUP, VK_BACK));
    EXPECT_EQ(notifyCalls, 2);  // key release and the removed unit
    EXPECT_EQ(FetchedHex(field), "6100");

    // Navigation keys never reach the control; other keys do.
    spied.clear();
    for (WPARAM key = VK_PRIOR; key <= VK_DOWN; ++key) SendKey(field, key);
    SendKey(field, VK_DELETE);
    for (WPARAM key = VK_PRIOR; key <= VK_DOWN; ++key) {
        EXPECT_FALSE(SpySaw(WM_KEYDOWN, key)) << key;
        EXPECT_FALSE(SpySaw(WM_KEYUP, key)) << key;
    }
    EXPECT_TRUE(SpySaw(WM_KEYDOWN, VK_DELETE));
    EXPECT_EQ(FetchedHex(field), "6100");
    DetachSecureEdit(field);
}

TEST_F(SecureEditWindow, ClearEmptiesEverySlotAndDrawsNewMasksWithoutNotify) {
    HWND field = AddField();
    Attach(field);
    Type(field, u"password");
    notifyCalls = 0;
    spied.clear();

    std::srand(4242);  // the clear does not seed: its masks are the next values of rand
    std::vector<uint16_t> expected;
    for (int i = 0; i < SecureEditSlots; ++i) expected.push_back(RandomMaskWord());
    std::srand(4242);
    ClearSecureEdit(field);

    const SecureEdit* edit = FindSecureEdit(field);
    EXPECT_EQ(edit->typed.length, 0);
    for (int i = 0; i < SecureEditSlots; ++i) {
        EXPECT_EQ(edit->typed.text[i], 0) << "slot " << i;
        EXPECT_EQ(edit->typed.mask[i], expected[i]) << "mask " << i;
    }
    EXPECT_EQ(notifyCalls, 0);
    EXPECT_TRUE(SpySaw(WM_SETTEXT));  // the underlying control's own text is emptied
    EXPECT_EQ(FetchedHex(field), "00");
    DetachSecureEdit(field);
}

TEST_F(SecureEditWindow, TabAndShiftTabMoveTheFocusWithWrapAround) {
    struct Sibling {
        const char* name;
        DWORD style;
        bool enabled;
    };
    struct Case {
        const char* name;
        std::vector<Sibling> before;  // siblings created before the field, in order
        std::vector<Sibling> after;
        bool shift;
        const char* expected;  // name of the window that gets the focus
    };
    const DWORD tab = WS_TABSTOP;
    const Case cases[] = {
        {"next", {{"A", tab, true}}, {{"B", tab, true}}, false, "B"},
        {"previous", {{"A", tab, true}}, {{"B", tab, true}}, true, "A"},
        {"skips disabled and non-tab-stop, wraps to first",
         {{"A", tab, true}},
         {{"B", tab, false}, {"C", 0, true}},
         false,
         "A"},
        {"wraps to last", {{"A", 0, true}}, {{"B", tab, true}, {"C", tab, true}}, true, "C"},
        {"stays when nothing qualifies", {{"A", tab, false}}, {{"B", 0, true}}, false, "field"},
        {"stays going back", {{"A", 0, true}}, {{"B", tab, false}}, true, "field"},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<HWND, std::string>> names;
        auto add = [&](const Sibling& s) {
            HWND sibling = AddChild("BUTTON", s.style, 400, 10, 40, 20);
            EnableWindow(sibling, s.enabled);
            names.push_back({sibling, s.name});
        };
        for (const Sibling& s : c.before) add(s);
        HWND field = AddField();
        names.push_back({field, "field"});
        for (const Sibling& s : c.after) add(s);

        SetFocus(field);
        Attach(field);
        SetKeyDown(VK_SHIFT, c.shift);
        SendMessageW(field, WM_KEYDOWN, VK_TAB, 1);
        SetKeyDown(VK_SHIFT, false);
        std::string focused = "(other)";
        for (const auto& [hwnd, name] : names) {
            if (hwnd == GetFocus()) focused = name;
        }
        EXPECT_EQ(focused, c.expected) << c.name;
        EXPECT_FALSE(SpySaw(WM_KEYDOWN, VK_TAB)) << c.name;
        EXPECT_EQ(SendMessageW(field, WM_GETDLGCODE, 0, 0), 0x82) << c.name;
        DetachSecureEdit(field);
        for (const auto& entry : names) DestroyWindow(entry.first);
    }
}

TEST_F(SecureEditWindow, CaretIsShownAtOnceWhenAttachedWithFocus) {
    HWND field = AddField();
    SetFocus(field);
    ASSERT_EQ(GetFocus(), field);
    Attach(field);
    EXPECT_EQ(FindSecureEdit(field)->hasFocus, 1);
    EXPECT_EQ(CaretWindow(), field);
    const POINT caret = CaretAfterPaint(field);
    EXPECT_EQ(caret.x, 1);  // empty text: the caret stands at (1, 1)
    EXPECT_EQ(caret.y, 1);

    // Focus elsewhere destroys the caret; the field never tells the control.
    HWND other = AddChild("BUTTON", WS_TABSTOP, 400, 10, 40, 20);
    spied.clear();
    SetFocus(other);
    EXPECT_EQ(FindSecureEdit(field)->hasFocus, 0);
    EXPECT_NE(CaretWindow(), field);
    SetFocus(field);
    EXPECT_EQ(CaretWindow(), field);
    EXPECT_FALSE(SpySaw(WM_SETFOCUS));
    EXPECT_FALSE(SpySaw(WM_KILLFOCUS));
    DetachSecureEdit(field);
}

TEST_F(SecureEditWindow, NoCaretWhenAttachedWithoutFocus) {
    HWND other = AddChild("BUTTON", WS_TABSTOP, 400, 10, 40, 20);
    SetFocus(other);
    HWND field = AddField();
    Attach(field);
    EXPECT_EQ(FindSecureEdit(field)->hasFocus, 0);
    EXPECT_NE(CaretWindow(), field);
    DetachSecureEdit(field);
}

// Hidden typing moves the caret by one to four space widths per unit, taken from each
// position's mask word; new masks after a clear can end the same text elsewhere.
TEST_F(SecureEditWindow, HiddenTextMovesTheCaretBySpaceWidthsFromTheMasks) {
    HWND field = AddField();
    SetFocus(field);
    Attach(field, 1);
    const int space = UnitWidth(L' ');
    ASSERT_GT(space, 0);
    const SecureEdit* edit = FindSecureEdit(field);
    for (int round = 0; round < 2; ++round) {
        Type(field, u"abcde");
        int expected = 1;
        for (int i = 0; i < 5; ++i) expected += ((edit->typed.mask[i] & 3) + 1) * space;
        EXPECT_EQ(CaretAfterPaint(field).x, expected) << "round " << round;
        EXPECT_EQ(InkedPixels(edit), 0) << "hidden text draws nothing visible";
        ClearSecureEdit(field);
    }
    DetachSecureEdit(field);
}

TEST_F(SecureEditWindow, SwitchingHidingRedrawsTheSameText) {
    HWND field = AddField();
    SetFocus(field);
    Attach(field, 1);
    Type(field, u"Wi");
    CaretAfterPaint(field);
    const SecureEdit* edit = FindSecureEdit(field);
    EXPECT_EQ(InkedPixels(edit), 0);

    SetSecureEditHiding(field, 0);
    EXPECT_EQ(CaretAfterPaint(field).x, 1 + UnitWidth(L'W') + UnitWidth(L'i'));
    EXPECT_GT(InkedPixels(edit), 0);
    const int notifyBefore = notifyCalls;
    SetSecureEditHiding(field, 1);
    CaretAfterPaint(field);
    EXPECT_EQ(InkedPixels(edit), 0);
    EXPECT_EQ(notifyCalls, notifyBefore);
    DetachSecureEdit(field);
}

// A field exactly three W wide: the third W would end on the right edge and starts line two.
TEST_F(SecureEditWindow, WrapsAtTheRightEdgeAndFollowsResizing) {
    HWND field = AddField(0);
    SetFocus(field);
    Attach(field, 0);
    const int w = UnitWidth(L'W');
    const SecureEdit* edit = FindSecureEdit(field);
    const int line = edit->lineHeight;
    SetWindowPos(field, nullptr, 0, 0, 3 * w, 3 * line, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(edit->clientRect.right, 3 * w);
    EXPECT_EQ(edit->clientRect.bottom, 3 * line);
    BITMAP bitmap = {};
    GetObjectA(edit->offscreenBitmap, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 3 * w);
    EXPECT_EQ(bitmap.bmHeight, 3 * line);

    Type(field, u"WWW");
    POINT caret = CaretAfterPaint(field);
    EXPECT_EQ(caret.x, 1 + w);
    EXPECT_EQ(caret.y, 1 + line);

    // Two lines per field height after a resize: the fifth W needs a third line, so the text
    // moves up one line and the caret stays on the lowest line that fits.
    SetWindowPos(field, nullptr, 0, 0, 3 * w, 2 * line, SWP_NOMOVE | SWP_NOZORDER);
    Type(field, u"WW");
    caret = CaretAfterPaint(field);
    EXPECT_EQ(caret.x, 1 + w);
    EXPECT_EQ(caret.y, 1 + line);
    DetachSecureEdit(field);
}

// A field two W and one pixel wide: the second W ends on the last column, and the caret after it
// stays on that column instead of standing just outside the field.
TEST_F(SecureEditWindow, CaretAfterAGlyphOnTheLastColumnStaysInsideTheField) {
    HWND field = AddField(0);
    SetFocus(field);
    Attach(field, 0);
    const int w = UnitWidth(L'W');
    const SecureEdit* edit = FindSecureEdit(field);
    SetWindowPos(field, nullptr, 0, 0, 2 * w + 1, 2 * edit->lineHeight, SWP_NOMOVE | SWP_NOZORDER);
    Type(field, u"WW");
    const POINT caret = CaretAfterPaint(field);
    EXPECT_EQ(edit->penX, 2 * w);
    EXPECT_EQ(edit->penY, 0);
    EXPECT_EQ(caret.x, 2 * w);
    EXPECT_EQ(caret.y, 1);
    DetachSecureEdit(field);
}

TEST_F(SecureEditWindow, DetachRestoresTheControlAndTwiceIsHarmless) {
    HWND field = AddField();
    SetFocus(field);
    Attach(field);
    Type(field, u"abc");
    DetachSecureEdit(field);
    EXPECT_EQ(GetWindowLongPtrW(field, GWLP_WNDPROC), procBeforeAttach);
    EXPECT_EQ(FindSecureEdit(field), nullptr);
    DetachSecureEdit(field);
    DetachSecureEdit(window);  // never attached
    EXPECT_EQ(ClearSecureEdit(field), 0);
    EXPECT_EQ(GetSecureEditTextLength(field), 0u);

    // The plain control works again: its own text is reachable.
    SetWindowTextA(field, "plain");
    char text[16] = {};
    GetWindowTextA(field, text, sizeof text);
    EXPECT_STREQ(text, "plain");
}

}  // namespace
