#pragma once

// Which button Enter presses in a dialog whose controls move the focus themselves (the secure
// field handles Tab on its own, clicks set the focus directly): the push button that has the
// focus, and the dialog's own default button everywhere else. The dialog manager asks with
// DM_GETDEFID whenever Enter is pressed on a control that is not itself the default button.

#include <windows.h>

// Answers DM_GETDEFID for dialog: the focused push button, else defaultId. Returns TRUE (the
// message is handled; the answer is in the dialog's message result).
INT_PTR AnswerDefaultButtonQuery(HWND dialog, int defaultId);
