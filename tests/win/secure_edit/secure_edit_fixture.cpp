/*
 * Puts a recording window procedure between a control and the secure edit attached on top, so
 * tests can see which messages get through. SetUp creates the parent window, AddField a child in
 * it, and Attach inserts the recorder before calling AttachSecureEdit. Type and SendKey then feed
 * the field; FetchedHex reads the secure edit's text, while UnderlyingText looks for text in the
 * control itself.
 */
#include "tests/win/secure_edit/secure_edit_fixture.h"

#include <richedit.h>

#include "secure_edit/secure_edit.h"
#include "tests/support/hex.h"
#include "tests/win/support/gui_support.h"

namespace {

constexpr char TestWindowClass[] = "ZEMqraSecureEditTest";
// SpyProc gets no user pointer, so it finds the fixture here. The fixture holds one spiedProc, so
// only one field can be attached at a time.
SecureEditFixture* current = nullptr;

LRESULT CALLBACK SpyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    current->spied.push_back({message, wParam, lParam});
    return CallWindowProcW(current->spiedProc, window, message, wParam, lParam);
}

void CountNotify(HWND, LONG_PTR data) { ++reinterpret_cast<SecureEditFixture*>(data)->notifyCalls; }

}  // namespace

void SecureEditFixture::SetUp() {
    ASSERT_TRUE(LoadRichEditLibrary());
    RegisterPlainWindowClass(TestWindowClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    window =
        CreateWindowExA(0, TestWindowClass, "secure edit test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        20, 560, 520, 220, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    current = this;
}

void SecureEditFixture::TearDown() {
    // Destroying the window sends messages through SpyProc to a field still in it, so current must
    // stay set until this returns.
    DestroyWindow(window);
    current = nullptr;
}

HWND SecureEditFixture::AddChild(const char* className, DWORD style, int x, int y, int width,
                                 int height) {
    return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                           window, nullptr, GetModuleHandleA(nullptr), nullptr);
}

HWND SecureEditFixture::AddField(DWORD extraStyle, const char* className) {
    return AddChild(className, ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP | extraStyle, 10, 60, 380,
                    45);
}

void SecureEditFixture::Attach(HWND field, int hide) {
    // The spy goes in first, so that a procedure installed by AttachSecureEdit sits above it.
    spiedProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpyProc)));
    procBeforeAttach = GetWindowLongPtrW(field, GWLP_WNDPROC);
    // Cleared before AttachSecureEdit, so messages caused by attaching are recorded too.
    spied.clear();
    notifyCalls = 0;
    AttachSecureEdit(field, hide, CountNotify, reinterpret_cast<LONG_PTR>(this));
}

void SecureEditFixture::Type(HWND field, const std::u16string& units) {
    for (char16_t unit : units) SendMessageW(field, WM_CHAR, unit, 1);
}

void SecureEditFixture::SendKey(HWND field, WPARAM key) {
    // Sent directly, the key skips TranslateMessage and yields no WM_CHAR; characters come from
    // Type.
    SendMessageW(field, WM_KEYDOWN, key, 1);
    SendMessageW(field, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

std::string SecureEditFixture::FetchedHex(HWND field) {
    const uint32_t length = GetSecureEditTextLength(field);
    // The 0xEE fill exposes bytes left unwritten: "ab" has length 2 and fetches as 616200,
    // terminator included.
    std::vector<uint8_t> buffer(length + 1, 0xEE);
    GetSecureEditText(field, buffer.data(), length + 1);
    return ToHex(buffer);
}

bool SecureEditFixture::SpySaw(UINT message, WPARAM wParam) const {
    for (const SpiedMessage& m : spied) {
        if (m.message == message && m.wParam == wParam) return true;
    }
    return false;
}

bool SecureEditFixture::SpySaw(UINT message) const {
    for (const SpiedMessage& m : spied) {
        if (m.message == message) return true;
    }
    return false;
}

// Empty means no query found text; otherwise each hit is named, as in "WM_GETTEXTLENGTH 2;
// WM_GETTEXT 'ab'; ".
std::string SecureEditFixture::UnderlyingText(HWND field) const {
    const bool isRichEdit = ClassName(field) == "RichEdit20A";
    std::string found;
    const LRESULT length = SendMessageW(field, WM_GETTEXTLENGTH, 0, 0);
    if (length != 0) found += "WM_GETTEXTLENGTH " + std::to_string(length) + "; ";

    char text[256] = {};
    // Calls the control's own procedure, bypassing the spy and whatever lies above it.
    if (CallWindowProcA(spiedProc, field, WM_GETTEXT, sizeof text,
                        reinterpret_cast<LPARAM>(text)) != 0) {
        found += std::string("WM_GETTEXT '") + text + "'; ";
    }

    // EM_GETLINE takes the buffer size from its first word, here 255, and adds no terminator, so
    // the returned count sets the string's length.
    char line[256] = {};
    *reinterpret_cast<WORD*>(line) = sizeof line - 1;
    const LRESULT copied = SendMessageA(field, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line));
    std::string lineText(line, static_cast<std::size_t>(copied));
    // A rich edit ends its last line with a paragraph mark, even when it is empty.
    if (isRichEdit && !lineText.empty() && lineText.back() == '\r') lineText.pop_back();
    if (!lineText.empty()) found += "EM_GETLINE '" + lineText + "'; ";

    if (isRichEdit) {
        char rangeText[256] = {};
        // The range 0 to -1 covers the whole text.
        TEXTRANGEA range = {{0, -1}, rangeText};
        if (SendMessageA(field, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)) != 0) {
            found += std::string("EM_GETTEXTRANGE '") + rangeText + "'; ";
        }
    }
    return found;
}
