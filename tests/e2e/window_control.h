#pragma once

// What a user does to another process's windows, done with window messages: reading and
// setting texts, typing characters, pressing buttons, and reading the few things that only
// live in that process's memory (the drawn text of an icon label, tree view items).

#include <windows.h>

#include <string>
#include <vector>

std::string ControlText(HWND dialog, int id);
void SetControlText(HWND dialog, int id, const std::string& text);
std::string TextOf(HWND window);
void SetTextOf(HWND window, const std::string& text);

// Presses a button as a click would; posted, so a modal loop that the click opens does not
// block the caller.
void PressButton(HWND dialog, int id);

// One WM_CHAR per UTF-16 unit (a Unicode window gets them as they are), or per byte through
// the ANSI message functions (converted to the window's form by the system).
void TypeUnits(HWND control, const std::u16string& units);
void TypeBytes(HWND control, const std::string& bytes);

// The message of a message box: the text of its static control.
std::string MessageBoxText(HWND box);

// The text an icon label of the program draws (its window text stays the template's).
std::string IconLabelText(HANDLE process, HWND label);

// What another process can read of the control under the passphrase field: its text length,
// its first line (EM_GETLINE) and, for a rich edit, its text range (EM_GETTEXTRANGE); empty
// when it holds no text.
std::string UnderlyingFieldText(HANDLE process, HWND field);

// Where the caret of window's thread stands, in window's client coordinates; {-1, -1} while
// window does not hold the caret.
POINT CaretIn(HWND window);

// The window with the keyboard focus in window's thread, or null.
HWND FocusOfThreadOf(HWND window);

// The edit field that holds the file name in a Save-As dialog.
HWND SaveDialogNameField(HWND dialog);

// The folder browser's tree: expands the items along names, one level each, starting below
// the root item, selects the last one and returns true; false when a name is not found.
// A name matches an item's text exactly or, for drives, the "(C:)" part of it.
bool SelectTreePath(HANDLE process, HWND tree, const std::vector<std::string>& names);
