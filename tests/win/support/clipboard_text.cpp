#include "tests/win/support/clipboard_text.h"

#include <windows.h>

#include <cstring>

namespace {

bool PutBytesOnClipboard(UINT format, const void* bytes, std::size_t size) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(data), bytes, size);
    GlobalUnlock(data);
    const bool ok = SetClipboardData(format, data) != nullptr;
    CloseClipboard();
    return ok;
}

}  // namespace

bool PutOnClipboard(const char* text) {
    return PutBytesOnClipboard(CF_TEXT, text, std::strlen(text) + 1);
}

bool PutOnClipboard(const std::u16string& text) {
    return PutBytesOnClipboard(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "(clipboard busy)";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* chars = static_cast<const char*>(GlobalLock(data))) text = chars;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

namespace {

constexpr char ClipboardOwnerClass[] = "ZEMqraTestClipboardOwner";

HGLOBAL CopyToGlobal(const void* bytes, std::size_t size) {
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(data), bytes, size);
    GlobalUnlock(data);
    return data;
}

}  // namespace

LRESULT CALLBACK ClipboardOnRequest::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    auto* self = reinterpret_cast<ClipboardOnRequest*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self != nullptr && message == WM_RENDERFORMAT) {
        self->asked_ = true;
        const std::u16string& text = self->text_;
        // Only the wide form is offered; the system makes CF_TEXT of it for a reader.
        SetClipboardData(CF_UNICODETEXT,
                         CopyToGlobal(text.c_str(), (text.size() + 1) * sizeof(char16_t)));
        return 0;
    }
    if (message == WM_RENDERALLFORMATS) return 0;  // gone with the owner
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

ClipboardOnRequest::ClipboardOnRequest(const std::u16string& text) : text_(text) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &ClipboardOnRequest::WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = ClipboardOwnerClass;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, ClipboardOwnerClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    window_ = window;
    if (window == nullptr) return;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!OpenClipboard(window)) return;
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, nullptr);
    offered_ = GetClipboardOwner() == window && IsClipboardFormatAvailable(CF_UNICODETEXT);
    CloseClipboard();
}

ClipboardOnRequest::~ClipboardOnRequest() {
    HWND window = window_;
    if (window == nullptr) return;
    if (GetClipboardOwner() == window && OpenClipboard(window)) {
        EmptyClipboard();
        CloseClipboard();
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}
