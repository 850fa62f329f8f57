#include "tests/win/secure_edit_fixture.h"

#include "secure_edit/secure_edit.h"
#include "tests/support/hex.h"
#include "tests/win/support/gui_support.h"

namespace {

constexpr char TestWindowClass[] = "ZEMqraSecureEditTest";
SecureEditFixture* current = nullptr;

LRESULT CALLBACK SpyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    current->spied.push_back({message, wParam, lParam});
    return CallWindowProcW(current->spiedProc, window, message, wParam, lParam);
}

void CountNotify(HWND, LONG_PTR data) { ++reinterpret_cast<SecureEditFixture*>(data)->notifyCalls; }

}  // namespace

void SecureEditFixture::SetUp() {
    ASSERT_TRUE(LoadRichEditLibrary());
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = TestWindowClass;
    RegisterClassA(&windowClass);
    window =
        CreateWindowExA(0, TestWindowClass, "secure edit test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        20, 560, 520, 220, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    current = this;
}

void SecureEditFixture::TearDown() {
    DestroyWindow(window);
    current = nullptr;
}

HWND SecureEditFixture::AddChild(const char* className, DWORD style, int x, int y, int width,
                                 int height) {
    return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                           window, nullptr, GetModuleHandleA(nullptr), nullptr);
}

HWND SecureEditFixture::AddField(DWORD extraStyle) {
    return AddChild("RichEdit20A", ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP | extraStyle, 10, 60,
                    380, 45);
}

void SecureEditFixture::Attach(HWND field, int hide) {
    spiedProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpyProc)));
    procBeforeAttach = GetWindowLongPtrW(field, GWLP_WNDPROC);
    spied.clear();
    notifyCalls = 0;
    AttachSecureEdit(field, hide, CountNotify, reinterpret_cast<LONG_PTR>(this));
}

void SecureEditFixture::Type(HWND field, const std::u16string& units) {
    for (char16_t unit : units) SendMessageW(field, WM_CHAR, unit, 1);
}

void SecureEditFixture::SendKey(HWND field, WPARAM key) {
    SendMessageW(field, WM_KEYDOWN, key, 1);
    SendMessageW(field, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

std::string SecureEditFixture::FetchedHex(HWND field) {
    const uint32_t length = GetSecureEditTextLength(field);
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
