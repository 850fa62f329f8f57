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

// Asks again until the system agrees (a window of another process may come up later), and
// handles this thread's messages meanwhile (the window may be this thread's own).
bool BringToForeground(HWND window) {
    return PumpMessagesUntil([window] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
    });
}
