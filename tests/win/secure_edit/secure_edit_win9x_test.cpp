// The secure field on Windows 95, 98 and Me, where the procedure is ANSI and characters arrive
// as bytes of the input language's code page. Runs with Wine reporting Windows 98; the Russian
// case runs in a second process whose keyboard layout is Russian (LC_ALL=ru_RU.UTF-8).
#include <windows.h>
#include <gtest/gtest.h>

#include "secure_edit/secure_edit.h"
#include "secure_edit/secure_edit_record.h"
#include "tests/win/secure_edit/secure_edit_fixture.h"
#include "tests/win/support/gui_support.h"

namespace {

constexpr UINT SetEditStyleMessage = 0x04CC;
constexpr WPARAM RussianCharset = 204;
constexpr WPARAM ShiftJisCharset = 128;

class Win9xSecureEdit : public SecureEditFixture {};

void TypeBytes(HWND field, const std::string& bytes) {
    for (char c : bytes) SendMessageA(field, WM_CHAR, static_cast<uint8_t>(c), 1);
}

uint16_t KeyboardLanguage() {
    return static_cast<uint16_t>(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)) & 0xFFFF);
}

TEST_F(Win9xSecureEdit, ReportsWindows98) {
    EXPECT_EQ(PlatformId(), static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
    EXPECT_EQ(MinorVersion(), 10u);
}

TEST_F(Win9xSecureEdit, InstallsTheAnsiProcedure) {
    HWND field = AddField();
    Attach(field);
    const SecureEdit* edit = FindSecureEdit(field);
    EXPECT_EQ(edit->isUnicode, 0);
    EXPECT_FALSE(IsWindowUnicode(field));
    EXPECT_EQ(GetWindowLongPtrA(field, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(SecureEditWindowProc));
    // The rich edit is asked for the Active IMM input method before the takeover.
    bool sawEditStyle = false;
    for (const SpiedMessage& m : spied) {
        if (m.message == SetEditStyleMessage) sawEditStyle = m.wParam == 0x40 && m.lParam == 0x40;
    }
    EXPECT_TRUE(sawEditStyle);
    DetachSecureEdit(field);
    EXPECT_EQ(GetWindowLongPtrW(field, GWLP_WNDPROC), procBeforeAttach);
}

TEST_F(Win9xSecureEdit, WesternLayoutStoresBytesOfCodePage1252) {
    ASSERT_EQ(KeyboardLanguage(), 0x0409);
    HWND field = AddField();
    Attach(field);
    EXPECT_EQ(FindSecureEdit(field)->charset, 0);
    TypeBytes(field, "a\xE9\x80");
    EXPECT_EQ(FetchedHex(field), "61c3a9e282ac00");  // a, U+00E9, U+20AC
    EXPECT_EQ(notifyCalls, 1 + 3);
    DetachSecureEdit(field);
}

TEST_F(Win9xSecureEdit, ReportedInputLanguageWinsOverTheKeyboardLayout) {
    HWND field = AddField();
    Attach(field);
    SendMessageA(field, WM_INPUTLANGCHANGE, RussianCharset, 0x04190419);
    EXPECT_EQ(FindSecureEdit(field)->charset, 204);
    TypeBytes(field, "\xE9");
    EXPECT_EQ(FetchedHex(field), "d0b900");  // U+0439
    DetachSecureEdit(field);
}

// A lone Shift-JIS lead byte does not convert: it keeps its own value, never a zero unit.
TEST_F(Win9xSecureEdit, ByteThatFailsToConvertKeepsItsValue) {
    HWND field = AddField();
    Attach(field);
    SendMessageA(field, WM_INPUTLANGCHANGE, ShiftJisCharset, 0x04110411);
    TypeBytes(field, "a\x82z");
    EXPECT_EQ(FindSecureEdit(field)->typed.length, 3);
    EXPECT_EQ(FetchedHex(field), "61c2827a00");  // a, U+0082, z
    DetachSecureEdit(field);
}

TEST_F(Win9xSecureEdit, HiddenTextIsDrawnWithTheCharsetFont) {
    HWND field = AddField();
    SetFocus(field);
    Attach(field, 1);
    TypeBytes(field, "ab");
    UpdateWindow(field);
    POINT caret = {};
    GetCaretPos(&caret);
    EXPECT_GT(caret.x, 1);
    EXPECT_EQ(caret.y, 1);
    DetachSecureEdit(field);
}

TEST_F(Win9xSecureEdit, RussianLayoutStoresBytesOfCodePage1251) {
    ASSERT_EQ(KeyboardLanguage(), 0x0419) << "run with LC_ALL=ru_RU.UTF-8";
    HWND field = AddField();
    Attach(field);
    EXPECT_EQ(FindSecureEdit(field)->charset, 204);
    TypeBytes(field, "\xE9");
    EXPECT_EQ(FetchedHex(field), "d0b900");  // U+0439

    // Once an input language change has named a charset, it stays, whatever the layout.
    SendMessageA(field, WM_INPUTLANGCHANGE, 0, 0x04090409);
    TypeBytes(field, "\xE9");
    EXPECT_EQ(FetchedHex(field), "d0b9c3a900");
    DetachSecureEdit(field);
}

}  // namespace
