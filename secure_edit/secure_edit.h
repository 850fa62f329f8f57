#pragma once

// The secure passphrase field: takes over an edit or rich edit control so that the typed text
// never reaches the standard control, the clipboard or a text query. The text lives masked in
// the field's own record and leaves it only as UTF-8 through GetSecureEditText. Every function
// finds the record in the control's user-data slot; used on the thread that owns the control.

#include <windows.h>

#include <cstdint>

// Called after attach, on every key release and after every character or Backspace that
// changed the text; never for refused characters, by ClearSecureEdit or by SetSecureEditHiding.
using SecureEditNotify = void (*)(HWND control, LONG_PTR notifyData);

// Takes the control over: the record, the off-screen drawing surface, the replacement window
// procedure (wide on the NT family, ANSI on Windows 95, 98 and Me), fresh mask words, and the
// caret at once when the control has the focus. hide: initial hiding of the typed characters.
// Calls notify once, after reading the Caps Lock state. When the record cannot be allocated
// the control stays as it was.
void AttachSecureEdit(HWND control, int hide, SecureEditNotify notify, LONG_PTR notifyData);

// Gives the control its own window procedure back and wipes and frees the record. Does nothing
// when no record is attached, so detaching twice is harmless.
void DetachSecureEdit(HWND control);

// Empties the text, draws every mask word anew, empties the underlying control's own text and
// repaints at once. Returns the result of UpdateWindow, or 0 when no record is attached.
BOOL ClearSecureEdit(HWND control);

// Number of UTF-8 bytes of the typed text, terminator not counted (0 without a record).
uint32_t GetSecureEditTextLength(HWND control);

// Writes the typed text as UTF-8 and one zero byte; with a capacity of at least
// GetSecureEditTextLength + 1 the whole text. A smaller capacity cuts the text before the
// first character that does not fit; the zero byte always stays inside the buffer.
void GetSecureEditText(HWND control, uint8_t* buffer, uint32_t capacity);

// The Caps Lock state as last read on attach or key release (0 or 1); the keyboard is not read.
int IsSecureEditCapsLockOn(HWND control);

// Switches hiding of the typed characters; repaints only when it changes.
void SetSecureEditHiding(HWND control, int hide);

// The notification code (high word of wParam) of the WM_COMMAND the field sends its parent when
// it refuses a paste: Ctrl+V, Shift+Insert, WM_PASTE or the context menu. The clipboard is not
// read; the parent may say why nothing arrived.
constexpr WORD SecureEditPasteRefused = 0x7F00;
