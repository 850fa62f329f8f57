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
