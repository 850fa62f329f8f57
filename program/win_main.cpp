// The program's entry: one run of the decoding under the progress dialog, then exit with 0
// when the run succeeded and 1 otherwise, so that a caller (an installer, a script) can tell.
#include <windows.h>

#include "driver/decoding_driver.h"
#include "program/hidden_window.h"
#include "win32/module_instance.h"
#include "win32/system_functions.h"
#include "win32/system_libraries.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    SetModuleInstance(instance);
    // Before anything else is loaded: no DLL planted beside a downloaded archive may run. The
    // import table names only kernel32 and known DLLs; the rest is loaded from here on.
    RestrictDllSearchToSystemDirectory();
    // Registers "RichEdit20A" for the passphrase field; it stays loaded. A missing library
    // shows later as a passphrase dialog that cannot be created.
    LoadSystemLibrary("RichEd20.dll");
    LoadSystemFunctions();
    // The progress bar's class; without the common controls the progress dialog cannot be
    // created, which the run reports as for any dialog that cannot be created.
    if (GetSystemFunctions().initCommonControls != nullptr) {
        GetSystemFunctions().initCommonControls();
    }
    HWND hiddenWindow = CreateHiddenOwnerWindow(instance);
    return StartDecoding(hiddenWindow) == StatusOk ? 0 : 1;
}
