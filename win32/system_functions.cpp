#include "win32/system_functions.h"

#include "win32/system_libraries.h"

namespace {

SystemFunctions functions = {};
bool loaded = false;

// What the libraries below load later on demand, by bare name: the visual styles of the
// common controls (uxtheme, which loads msimg32; dwmapi) and COM for the common dialogs and the
// shell (ole32). Where the search cannot be limited (Windows XP to 7 without its update), and
// under Wine, whose on-demand loads ignore the limit, such a load looks beside the executable
// first; a library of that name already loaded is taken instead. Loaded first from the system
// directory, they are found there. One that an older system lacks is skipped.
constexpr const char* OnDemandLibraries[] = {"uxtheme.dll", "msimg32.dll", "dwmapi.dll",
                                             "ole32.dll"};

template <typename Function>
Function Find(HMODULE library, const char* name) {
    if (library == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

void LoadSystemFunctions() {
    if (loaded) return;
    loaded = true;
    for (const char* name : OnDemandLibraries) LoadSystemLibrary(name);
    // The common controls the manifest asks for (version 6: the visual styles) come from the
    // system's assembly store, found by name; LoadSideBySideSystemLibrary says when that is safe.
    HMODULE commonControls = LoadSideBySideSystemLibrary("comctl32.dll");
    HMODULE commonDialogs = LoadSystemLibrary("comdlg32.dll");
    HMODULE shell = LoadSystemLibrary("shell32.dll");
    functions.initCommonControls =
        Find<InitCommonControlsFunction>(commonControls, "InitCommonControls");
    functions.getSaveFileNameA = Find<GetSaveFileNameAFunction>(commonDialogs, "GetSaveFileNameA");
    functions.shGetMalloc = Find<SHGetMallocFunction>(shell, "SHGetMalloc");
    functions.shBrowseForFolderA = Find<SHBrowseForFolderAFunction>(shell, "SHBrowseForFolderA");
    functions.shGetPathFromIDListA =
        Find<SHGetPathFromIDListAFunction>(shell, "SHGetPathFromIDListA");
}

const SystemFunctions& GetSystemFunctions() { return functions; }
