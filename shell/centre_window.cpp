#include "shell/centre_window.h"

#include <cstdint>

void CentreWindowOnScreen(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int32_t x = (screenWidth + rect.left - rect.right) / 2;
    const int32_t y = (screenHeight + rect.top - rect.bottom) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
