// Shows the progress dialog for a few seconds with made-up items, for looking at it:
//   progress_dialog_demo.exe [SECONDS]   (default 5; Cancel ends it early)
#include <windows.h>
// windows.h before the headers that build on it.
#include <commctrl.h>

#include <cstdlib>

#include "shell/progress_dialog.h"
#include "win32/module_instance.h"

namespace {

const char* const demoItems[] = {
    "C:\\Users\\Ann\\Archive\\docs\\",
    "C:\\Users\\Ann\\Archive\\docs\\annual report 2023.pdf",
    "C:\\Users\\Ann\\Archive\\docs\\minutes.txt",
    "C:\\Users\\Ann\\Archive\\photos\\",
    "C:\\Users\\Ann\\Archive\\photos\\harbour at dusk.jpg",
};
constexpr int demoItemCount = sizeof demoItems / sizeof demoItems[0];
constexpr int demoSteps = 100;

Status ShowDemoItems(HWND dialog, void* arg) {
    const int seconds = *static_cast<const int*>(arg);
    for (int step = 0; step <= demoSteps; ++step) {
        const int item = step * demoItemCount / (demoSteps + 1);
        if (step == 0 || item != (step - 1) * demoItemCount / (demoSteps + 1)) {
            ShowCurrentItem(dialog, "To '%s'", demoItems[item], 0);
        }
        const Status status = SetProgress(dialog, step, 0);
        if (status != StatusOk) return status;
        Sleep(static_cast<DWORD>(seconds * 1000 / demoSteps));
    }
    return StatusOk;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    SetModuleInstance(instance);
    InitCommonControls();
    int seconds = std::atoi(commandLine);
    if (seconds <= 0) seconds = 5;
    return RunWithProgress(nullptr, ShowDemoItems, &seconds) == StatusOk ? 0 : 1;
}
