#pragma once

// The clipboard's CF_TEXT, as another program puts it there and reads it.

#include <string>

// Replaces the clipboard's content with text; false when the clipboard could not be opened.
bool PutOnClipboard(const char* text);
// The same with CF_UNICODETEXT, for text beyond the ANSI code page.
bool PutOnClipboard(const std::u16string& text);

// The clipboard's CF_TEXT; empty when it has none, "(clipboard busy)" when it cannot be opened.
std::string ClipboardText();
