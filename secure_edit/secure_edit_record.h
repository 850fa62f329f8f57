#pragma once

// The record of an attached secure field and the operations shared by its files.

#include <windows.h>

#include <cstdint>

#include "secure_edit/secure_edit.h"
#include "secure_edit/secure_edit_text.h"

struct SecureEdit {
    HWND window;               // first argument of every notify call
    int32_t isUnicode;         // NT family: wide procedure, characters arrive as UTF-16
    int32_t inputLangChanged;  // a WM_INPUTLANGCHANGE has reported the charset
    int32_t hideText;          // display hides the typed characters
    int32_t hasFocus;          // owns the caret
    int32_t capsLock;          // toggle state as last read by RefreshCapsLock
    WNDPROC previousProc;      // gets every message not consumed here
    SecureEditText typed;      // the masked text, its masks and its length
    int32_t caretHeight;       // tmAscent of the control's window context
    int32_t caretWidth;        // 0 (the system's width) at 96 DPI, scaled with the DPI above
    int32_t caretGap;          // caret's distance from the last glyph: 1 pixel at 96 DPI
    int32_t lineHeight;        // tmHeight of the same context
    int32_t penX;              // position after the last glyph of the latest paint
    int32_t penY;
    RECT clientRect;
    int32_t charset;  // of the input language; Windows 95, 98 and Me only
    HDC memoryDC;     // off-screen drawing context
    HBITMAP offscreenBitmap;
    SecureEditNotify notify;
    LONG_PTR notifyData;
    int32_t passOnDepth;  // messages handed on to previousProc that have not returned yet
    int32_t comStarted;   // the field's answer to assistive technology started COM here
};

// The record attached to control, or null.
SecureEdit* FindSecureEdit(HWND control);

// The replacement window procedure installed by AttachSecureEdit.
LRESULT CALLBACK SecureEditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Hands a message to the procedure that was in place before attach.
LRESULT CallPreviousProc(const SecureEdit* edit, UINT message, WPARAM wParam, LPARAM lParam);

// Reads the Caps Lock toggle into capsLock, then calls notify when set.
void RefreshCapsLock(SecureEdit* edit);

// Moves the focus to the next enabled sibling with WS_TABSTOP, or the previous one while Shift
// is down, wrapping around; stays when no other sibling qualifies.
void MoveFocusToNextTabStop(HWND control);

// Charset of the current thread's keyboard layout language.
int32_t CharsetFromKeyboardLayout();

// ANSI code page of a font charset; the system's ANSI code page when the charset has none.
UINT CodePageOfCharset(int32_t charset);

// Invalidates the whole client area without erasing: the field paints every pixel itself.
void InvalidateSecureEdit(const SecureEdit* edit);
