#pragma once

// Icon label: takes over a static text control and draws its text itself, in the notice look
// (one-pixel frame, pale yellow fill, the information icon at its left edge) or the plain look
// (text on the button-face colour). Text changes (WM_SETTEXT) change what is drawn, while the
// static control keeps its own text, and with it its mnemonic. Used on the dialog's thread.

#include <windows.h>

// Takes the control over. icon stays the caller's and must live until detach. plain: nonzero
// for the plain look. When the record cannot be allocated the control stays as it was.
void AttachIconLabel(HWND control, HICON icon, int plain);

// Switches the look and redraws the whole label; does nothing on a control without a label.
void SetIconLabelPlain(HWND control, int plain);

// Gives the control its own window procedure back and frees the label; does nothing on a
// control without a label, so detaching twice is harmless.
void DetachIconLabel(HWND control);
