#include <cstdint>

#include "secure_edit/keyboard_charset.h"
#include "secure_edit/secure_edit_record.h"

int32_t CharsetFromKeyboardLayout() {
    const auto layout = reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0));
    return CharsetForLanguage(static_cast<uint16_t>(layout & 0xFFFF));
}

UINT CodePageOfCharset(int32_t charset) {
    CHARSETINFO info = {};
    auto* source = reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(charset));
    if (!TranslateCharsetInfo(source, &info, TCI_SRCCHARSET)) return CP_ACP;
    return info.ciACP;
}
