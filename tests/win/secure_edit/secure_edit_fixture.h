#pragma once

// A top-level window with a rich edit field and a spy procedure under the secure field, which
// records what reaches the underlying control.

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

struct SpiedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class SecureEditFixture : public testing::Test {
   public:
    void SetUp() override;
    void TearDown() override;

    // A child of the test window; the field uses the dialog's passphrase field styles.
    HWND AddChild(const char* className, DWORD style, int x, int y, int width, int height);
    HWND AddField(DWORD extraStyle = WS_BORDER, const char* className = "RichEdit20A");
    // Puts the spy under the field (before attaching), then attaches with notify counting.
    void Attach(HWND field, int hide = 1);

    void Type(HWND field, const std::u16string& units);
    void SendKey(HWND field, WPARAM key);  // WM_KEYDOWN, then WM_KEYUP
    std::string FetchedHex(HWND field);    // the fetched bytes, terminator included
    bool SpySaw(UINT message, WPARAM wParam) const;
    bool SpySaw(UINT message) const;
    // Everything that can be read of the underlying control's own text, empty when it holds
    // none. The text queries go to the window as another process's would; WM_GETTEXT also
    // goes straight to the control's own procedure, past the field, which answers it with
    // nothing.
    std::string UnderlyingText(HWND field) const;

    HWND window = nullptr;
    int notifyCalls = 0;
    std::vector<SpiedMessage> spied;
    WNDPROC spiedProc = nullptr;
    LONG_PTR procBeforeAttach = 0;  // the spy, as GetWindowLongPtrW reports it
};
