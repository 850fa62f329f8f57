#include <shlobj.h>

#include "dialog/folder_browser_setup.h"
#include "dialog/passphrase_request.h"
#include "resources/resource_ids.h"
#include "shell/system_functions.h"

namespace {
constexpr int StringBufferSize = 256;
}

bool BrowseForOutputDir(HWND dialog, PassphraseRequest* request) {
    // Without the shell's functions there is no browser: as if cancelled.
    const SystemFunctions& shell = GetSystemFunctions();
    if (shell.shGetMalloc == nullptr || shell.shBrowseForFolderA == nullptr ||
        shell.shGetPathFromIDListA == nullptr) {
        return false;
    }
    IMalloc* allocator = nullptr;
    if (FAILED(shell.shGetMalloc(&allocator))) return false;
    char title[StringBufferSize] = {};
    LoadStringA(GetModuleHandleA(nullptr), IDS_CHOOSE_OUTPUT_DIRECTORY, title, StringBufferSize);

    // The browser writes the display name even when nothing is chosen (and Wine writes garbage
    // then), so it gets a buffer of its own: a cancelled browse leaves outputDir as it was.
    char displayName[MAX_PATH] = {};
    char shown[MAX_PATH] = {};
    GetDlgItemTextA(dialog, IDC_OUTPUT_DIRECTORY, shown, MAX_PATH);
    const FolderBrowserSetup setup(shown);  // opens at the folder shown; a new-folder button
    BROWSEINFOA info = {};
    info.hwndOwner = dialog;
    info.pidlRoot = nullptr;  // the whole desktop
    info.pszDisplayName = displayName;
    info.lpszTitle = title;
    setup.Apply(&info);
    LPITEMIDLIST chosen = shell.shBrowseForFolderA(&info);
    if (chosen == nullptr) {
        allocator->Release();
        return false;
    }
    shell.shGetPathFromIDListA(chosen, request->outputDir);
    allocator->Free(chosen);
    allocator->Release();
    return true;
}
