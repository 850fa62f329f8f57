#include "tests/win/support/gui_support.h"

#include <string>

bool LoadRichEditLibrary() {
    char directory[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::string path = std::string(directory, length) + "\\RichEd20.dll";
    return LoadLibraryA(path.c_str()) != nullptr;
}

void RegisterPlainWindowClass(const char* name, HBRUSH background) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start > timeoutMs) return condition();
        Sleep(5);
    }
}

namespace {

struct WindowSearch {
    const char* caption;
    const char* className;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    if (!IsWindowVisible(window)) return TRUE;
    if (search->caption != nullptr && WindowText(window) != search->caption) return TRUE;
    if (search->className != nullptr && ClassName(window) != search->className) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

HWND FindThreadWindow(DWORD threadId, const char* caption, const char* className) {
    WindowSearch search = {caption, className, nullptr};
    EnumThreadWindows(threadId, MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string WindowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassName(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

namespace {
OSVERSIONINFOA Version() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    return version;
}
}  // namespace

DWORD PlatformId() { return Version().dwPlatformId; }
DWORD MinorVersion() { return Version().dwMinorVersion; }

void SetKeyToggled(int virtualKey, bool toggled) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[virtualKey] =
        static_cast<BYTE>(toggled ? (state[virtualKey] | 1) : (state[virtualKey] & ~1));
    SetKeyboardState(state);
}

void SetKeyDown(int virtualKey, bool down) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[virtualKey] =
        static_cast<BYTE>(down ? (state[virtualKey] | 0x80) : (state[virtualKey] & ~0x80));
    SetKeyboardState(state);
}
