#include "tests/win/support/real_input.h"

#include <vector>

namespace {

INPUT KeyInput(WORD key, DWORD flags) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, 0));
    input.ki.dwFlags = flags;
    return input;
}

INPUT MouseInput(DWORD flags) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

// Insert, Delete and the arrows are extended keys: without the flag they are the keypad's.
bool IsExtendedKey(WORD key) {
    return key == VK_INSERT || key == VK_DELETE || (key >= VK_PRIOR && key <= VK_DOWN);
}

}  // namespace

void PressChord(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        inputs.push_back(KeyInput(key, IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0));
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        const DWORD extended = IsExtendedKey(*key) ? KEYEVENTF_EXTENDEDKEY : 0;
        inputs.push_back(KeyInput(*key, KEYEVENTF_KEYUP | extended));
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void RightClickOn(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    INPUT inputs[2] = {MouseInput(MOUSEEVENTF_RIGHTDOWN), MouseInput(MOUSEEVENTF_RIGHTUP)};
    SendInput(2, inputs, sizeof(INPUT));
}

bool PumpMessagesUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (condition()) return true;
        if (GetTickCount() - start > timeoutMs) return condition();
        Sleep(5);
    }
}

bool BringToForeground(HWND window) {
    // Asked again until it holds: a window of another process may not get it at the first try.
    if (!PumpMessagesUntil([window] {
            if (GetForegroundWindow() == window) return true;
            SetForegroundWindow(window);
            return false;
        })) {
        return false;
    }
    // The window's own thread takes the activation later. Until it has, keys go elsewhere,
    // and under Wine the display's focus-in that follows resets the keyboard's modifier state
    // to the display's (an Alt pressed at that moment is lost): wait until the thread has the
    // window active, then for two answers of its message loop, which reads the display's
    // events between them.
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    const bool active = PumpMessagesUntil([window, thread] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) && info.hwndActive == window;
    });
    for (int answer = 0; answer < 2; ++answer) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
    }
    return active;
}
