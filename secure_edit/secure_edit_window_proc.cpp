#include <cstdint>

#include "secure_edit/ansi_to_utf16.h"
#include "secure_edit/secure_edit_paint.h"
#include "secure_edit/secure_edit_record.h"

namespace {

// DLGC_WANTCHARS | DLGC_WANTTAB: the dialog manager leaves Tab and characters to the field,
// while Enter and Escape still reach the default and cancel buttons.
constexpr LRESULT SecureEditDialogCode = 0x82;

bool IsNavigationKey(WPARAM key) { return key >= VK_PRIOR && key <= VK_DOWN; }

// A key whose default handling would move a caret or delete inside the underlying control.
bool IsConsumedEditingKey(const SecureEdit* edit, WPARAM key) {
    return IsNavigationKey(key) || (key == VK_BACK && edit->typed.length > 0);
}

// One typed byte of the input language's code page; 0 when it does not convert, so that the
// text model keeps the byte's own value and a zero unit never enters the text.
uint16_t ConvertTypedByte(uint8_t typedByte, void* context) {
    auto* edit = static_cast<SecureEdit*>(context);
    if (!edit->inputLangChanged) edit->charset = CharsetFromKeyboardLayout();
    const char source = static_cast<char>(typedByte);
    uint16_t converted[2] = {0, 0};
    const uint32_t units = AnsiToUtf16(ConvertPerByte, CodePageOfCharset(edit->charset), &source, 1,
                                       converted, 2, nullptr);
    return units == 1 ? converted[0] : 0;
}

LRESULT OnChar(SecureEdit* edit, WPARAM wParam) {
    const auto ch = static_cast<uint16_t>(wParam & 0xFFFF);
    const ByteCharacterConverter convert = edit->isUnicode ? nullptr : ConvertTypedByte;
    if (ApplyTypedCharacter(&edit->typed, ch, convert, edit) != TypedCharacterEffect::None) {
        InvalidateSecureEdit(edit);
        if (edit->notify != nullptr) edit->notify(edit->window, edit->notifyData);
    }
    return 0;
}

LRESULT OnKeyDown(SecureEdit* edit, WPARAM key, LPARAM lParam) {
    if (key == VK_TAB) {
        MoveFocusToNextTabStop(edit->window);
        return 0;
    }
    if (IsConsumedEditingKey(edit, key)) return 0;
    return CallPreviousProc(edit, WM_KEYDOWN, key, lParam);
}

LRESULT OnKeyUp(SecureEdit* edit, WPARAM key, LPARAM lParam) {
    RefreshCapsLock(edit);
    if (IsConsumedEditingKey(edit, key)) return 0;
    return CallPreviousProc(edit, WM_KEYUP, key, lParam);
}

LRESULT OnInputLanguageChange(SecureEdit* edit, WPARAM wParam, LPARAM lParam) {
    edit->charset = static_cast<int32_t>(wParam & 0xFFFF);
    edit->inputLangChanged = 1;
    InvalidateSecureEdit(edit);
    return CallPreviousProc(edit, WM_INPUTLANGCHANGE, wParam, lParam);
}

}  // namespace

LRESULT CallPreviousProc(const SecureEdit* edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (edit->isUnicode) {
        return CallWindowProcW(edit->previousProc, edit->window, message, wParam, lParam);
    }
    return CallWindowProcA(edit->previousProc, edit->window, message, wParam, lParam);
}

LRESULT CALLBACK SecureEditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SecureEdit* edit = FindSecureEdit(window);
    if (edit == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_CHAR:
            return OnChar(edit, wParam);
        case WM_KEYDOWN:
            return OnKeyDown(edit, wParam, lParam);
        case WM_KEYUP:
            return OnKeyUp(edit, wParam, lParam);
        case WM_LBUTTONDOWN:
            SetFocus(window);
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
            return 0;
        // The field never reads or writes the clipboard, and hands its text to no query.
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_GETTEXT:
            return 0;
        case WM_GETDLGCODE:
            return SecureEditDialogCode;
        case WM_INPUTLANGCHANGE:
            return OnInputLanguageChange(edit, wParam, lParam);
        case WM_SETFOCUS:
            return OnSecureEditSetFocus(edit);
        case WM_KILLFOCUS:
            return OnSecureEditKillFocus(edit);
        case WM_PAINT:
            return OnSecureEditPaint(edit);
        case WM_SIZE:
            OnSecureEditSize(edit);
            return CallPreviousProc(edit, message, wParam, lParam);
        default:
            return CallPreviousProc(edit, message, wParam, lParam);
    }
}

void MoveFocusToNextTabStop(HWND control) {
    const bool shiftDown = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const UINT step = shiftDown ? GW_HWNDPREV : GW_HWNDNEXT;
    const UINT wrap = shiftDown ? GW_HWNDLAST : GW_HWNDFIRST;
    HWND current = control;
    for (;;) {
        HWND candidate = GetWindow(current, step);
        if (candidate == nullptr) candidate = GetWindow(current, wrap);
        if (candidate == nullptr) return;
        const LONG style = GetWindowLongA(candidate, GWL_STYLE);
        if ((style & WS_TABSTOP) != 0 && IsWindowEnabled(candidate)) {
            // A dialog moves the focus itself, so that its default button follows (Enter on
            // a focused button presses that button); any other parent ignores the message.
            SendMessageA(GetParent(control), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(candidate),
                         TRUE);
            if (GetFocus() != candidate) SetFocus(candidate);
            return;
        }
        if (candidate == control) return;
        current = candidate;
    }
}
