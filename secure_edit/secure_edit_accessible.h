#pragma once

// What assistive technology learns of the secure field, through the object it asks the window
// for (WM_GETOBJECT, OBJID_CLIENT): editable text (role 42), protected, focusable, focused while
// it has the focus, named by the label before it ("Enter the &passphrase" gives "Enter the
// passphrase"), placed where the window is, and no value: nothing of the text is handed out.
// A screen reader told that the field is protected speaks no typed character. The caret is the
// system's own (CreateCaret, SetCaretPos), which magnifiers follow by themselves.
//
// oleacc, ole32 and oleaut32 are loaded at run time (the import list stays as reviewed); where
// they are missing (Windows 95 without Active Accessibility) the message goes on as before.

#include <windows.h>

struct SecureEdit;

// Answers WM_GETOBJECT for the client object; 0 (the default handling) for any other object
// or when the object cannot be made. Starts COM on the calling thread the first time.
LRESULT AnswerAccessibleObject(SecureEdit* edit, WPARAM wParam, LPARAM lParam);

// Ends COM on the thread if AnswerAccessibleObject started it; objects still held by clients
// are disconnected.
void EndAccessibleObject(SecureEdit* edit);
