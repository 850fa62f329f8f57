#pragma once

// Drawing of a secure field and its caret. The field paints its whole client area into an
// off-screen bitmap and copies it to the window in one step; there is no selection and the
// caret always stands after the last glyph.

#include <windows.h>

#include "secure_edit/secure_edit_record.h"

// Draws the text, or one to four space widths per unit while hiding is on, and leaves penX and
// penY after the last glyph.
void PaintSecureEdit(HDC paintContext, SecureEdit* edit);

// Message handlers of SecureEditWindowProc; each consumes its message except WM_SIZE, which is
// passed on afterwards.
LRESULT OnSecureEditPaint(SecureEdit* edit);
LRESULT OnSecureEditSetFocus(SecureEdit* edit);
LRESULT OnSecureEditKillFocus(SecureEdit* edit);
void OnSecureEditSize(SecureEdit* edit);
