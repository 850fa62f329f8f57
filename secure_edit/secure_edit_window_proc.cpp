#include <windows.h>
// After windows.h, which it needs.
#include <richedit.h>

#include <cstdint>

#include "secure_edit/ansi_to_utf16.h"
#include "secure_edit/secure_edit_accessible.h"
#include "secure_edit/secure_edit_paint.h"
#include "secure_edit/secure_edit_record.h"

namespace {

// DLGC_WANTCHARS | DLGC_WANTTAB: the dialog manager leaves Tab and characters to the field,
// while Enter and Escape still reach the default and cancel buttons.
constexpr LRESULT SecureEditDialogCode = 0x82;

const wchar_t EmptyText[1] = {0};  // empty in both the wide and the ANSI form

bool IsNavigationKey(WPARAM key) { return key >= VK_PRIOR && key <= VK_DOWN; }

bool IsKeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The paste, copy and cut keys, which the underlying control handles on their key-down by
// itself: Ctrl+V, Ctrl+C, Ctrl+X, Shift+Insert, Ctrl+Insert and Shift+Delete.
bool IsClipboardKey(WPARAM key) {
    switch (key) {
        case 'V':
        case 'C':
        case 'X':
            return IsKeyDown(VK_CONTROL);
        case VK_INSERT:
            return IsKeyDown(VK_CONTROL) || IsKeyDown(VK_SHIFT);
        case VK_DELETE:
            return IsKeyDown(VK_SHIFT);
        default:
            return false;
    }
}

bool IsPasteKey(WPARAM key) {
    return (key == 'V' && IsKeyDown(VK_CONTROL)) || (key == VK_INSERT && IsKeyDown(VK_SHIFT));
}

// Tells the parent, as a control tells its dialog, so that a paste does not vanish unexplained.
LRESULT SayPasteRefused(const SecureEdit* edit) {
    HWND window = edit->window;
    SendMessageA(GetParent(window), WM_COMMAND,
                 MAKEWPARAM(GetWindowLongA(window, GWL_ID), SecureEditPasteRefused),
                 reinterpret_cast<LPARAM>(window));
    return 0;
}

// A key whose default handling would move a caret, delete inside the underlying control or
// use the clipboard.
bool IsConsumedEditingKey(const SecureEdit* edit, WPARAM key) {
    return IsNavigationKey(key) || (key == VK_BACK && edit->typed.length > 0) ||
           IsClipboardKey(key);
}

bool IsEmptyText(const SecureEdit* edit, LPARAM text) {
    if (text == 0) return true;
    if (edit->isUnicode) return *reinterpret_cast<const wchar_t*>(text) == 0;
    return *reinterpret_cast<const char*>(text) == 0;
}

// Whatever reached the underlying control's own text by a way not consumed here goes again at
// once, before another process can read it there.
void EmptyUnderlyingText(SecureEdit* edit) {
    ++edit->passOnDepth;
    if (CallPreviousProc(edit, WM_GETTEXTLENGTH, 0, 0) != 0) {
        CallPreviousProc(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(EmptyText));
    }
    --edit->passOnDepth;
}

// Hands a message on, then checks the underlying text once the outermost message handed on
// has returned: inside one, the control may be in the middle of changing it. Not while the
// control is being destroyed, when its text is gone with it.
LRESULT PassOn(SecureEdit* edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = edit->window;
    ++edit->passOnDepth;
    const LRESULT result = CallPreviousProc(edit, message, wParam, lParam);
    // The message may have detached the field.
    if (FindSecureEdit(window) != edit) return result;
    --edit->passOnDepth;
    if (edit->passOnDepth == 0 && message != WM_DESTROY && message != WM_NCDESTROY) {
        EmptyUnderlyingText(edit);
    }
    return result;
}

// Only an empty text reaches the underlying control (ClearSecureEdit sends one); any other
// text would sit there readable by every process, so the control is emptied instead.
LRESULT OnSetText(SecureEdit* edit, WPARAM wParam, LPARAM lParam) {
    if (IsEmptyText(edit, lParam)) return PassOn(edit, WM_SETTEXT, wParam, lParam);
    EmptyUnderlyingText(edit);
    return FALSE;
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
    if (IsPasteKey(key)) return SayPasteRefused(edit);
    if (IsConsumedEditingKey(edit, key)) return 0;
    return PassOn(edit, WM_KEYDOWN, key, lParam);
}

LRESULT OnKeyUp(SecureEdit* edit, WPARAM key, LPARAM lParam) {
    RefreshCapsLock(edit);
    if (IsConsumedEditingKey(edit, key)) return 0;
    return PassOn(edit, WM_KEYUP, key, lParam);
}

LRESULT OnInputLanguageChange(SecureEdit* edit, WPARAM wParam, LPARAM lParam) {
    edit->charset = static_cast<int32_t>(wParam & 0xFFFF);
    edit->inputLangChanged = 1;
    InvalidateSecureEdit(edit);
    return PassOn(edit, WM_INPUTLANGCHANGE, wParam, lParam);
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
        // The plain edit's menu offers Paste, and the field has nothing to offer.
        case WM_CONTEXTMENU:
        // The field never reads or writes the clipboard, and hands its text to no query.
        case WM_PASTE:
            return SayPasteRefused(edit);
        case WM_CUT:
        case WM_COPY:
        case WM_CLEAR:
        case WM_GETTEXT:
            return 0;
        // Nothing else puts text into the underlying control either.
        case EM_REPLACESEL:
        case EM_UNDO:
        case WM_UNDO:
        // The rich edit's own; a plain edit has no messages of these numbers.
        case EM_PASTESPECIAL:
        case EM_STREAMIN:
        case EM_REDO:
        case EM_SETTEXTEX:
            return 0;
        case WM_SETTEXT:
            return OnSetText(edit, wParam, lParam);
        case WM_GETDLGCODE:
            return SecureEditDialogCode;
        case WM_GETOBJECT:
            if (LRESULT answer = AnswerAccessibleObject(edit, wParam, lParam)) return answer;
            return PassOn(edit, message, wParam, lParam);
        case WM_INPUTLANGCHANGE:
            return OnInputLanguageChange(edit, wParam, lParam);
        case WM_SETFOCUS:
            return OnSecureEditSetFocus(edit);
        case WM_KILLFOCUS:
            return OnSecureEditKillFocus(edit);
        case WM_PAINT:
            // A change of the underlying text asks for a paint too, whatever way it came.
            if (edit->passOnDepth == 0) EmptyUnderlyingText(edit);
            return OnSecureEditPaint(edit);
        case WM_SIZE:
            OnSecureEditSize(edit);
            return PassOn(edit, message, wParam, lParam);
        default:
            return PassOn(edit, message, wParam, lParam);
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
