// The program's entry: one run of the decoding under the progress dialog, then exit with 1.
#include <windows.h>

#include <commctrl.h>

#include "core/decoding_driver.h"
#include "shell/hidden_window.h"
#include "shell/module_instance.h"
#include "shell/system_libraries.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    SetModuleInstance(instance);
    // Before anything else is loaded: no DLL planted beside a downloaded archive may run.
    RestrictDllSearchToSystemDirectory();
    // Registers "RichEdit20A" for the passphrase field; it stays loaded. A missing library
    // shows later as a passphrase dialog that cannot be created.
    LoadSystemLibrary("RichEd20.dll");
    InitCommonControls();
    HWND hiddenWindow = CreateHiddenOwnerWindow(instance);
    StartDecoding(hiddenWindow);
    return 1;  // whatever the run's outcome
}
