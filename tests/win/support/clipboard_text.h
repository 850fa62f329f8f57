#pragma once

// The clipboard's CF_TEXT, as another program puts it there and reads it.

#include <windows.h>

#include <string>

// Replaces the clipboard's content with text; false when the clipboard could not be opened.
bool PutOnClipboard(const char* text);
// The same with CF_UNICODETEXT, for text beyond the ANSI code page.
bool PutOnClipboard(const std::u16string& text);

// The clipboard's CF_TEXT; empty when it has none, "(clipboard busy)" when it cannot be opened.
std::string ClipboardText();

// The clipboard's text offered as a program offers what it renders only when asked (delayed
// rendering): any program that reads the clipboard while the object lives makes it render,
// which asked() then reports. The calling thread answers the request from its message loop
// (PumpMessagesUntil), so wait with that loop, not with a plain sleep.
class ClipboardOnRequest {
   public:
    explicit ClipboardOnRequest(const std::u16string& text);
    ~ClipboardOnRequest();  // the clipboard is emptied if it is still this object's
    ClipboardOnRequest(const ClipboardOnRequest&) = delete;
    ClipboardOnRequest& operator=(const ClipboardOnRequest&) = delete;

    bool offered() const { return offered_; }
    bool asked() const { return asked_; }

   private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_ = nullptr;
    std::u16string text_;
    bool offered_ = false;
    bool asked_ = false;
};
