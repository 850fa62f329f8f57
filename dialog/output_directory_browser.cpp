#include <shlobj.h>

#include "dialog/folder_browser_setup.h"
#include "dialog/passphrase_request.h"
#include "resources/resource_ids.h"
#include "win32/module_instance.h"
#include "win32/scoped_win.h"
#include "win32/string_table.h"
#include "win32/system_functions.h"

bool BrowseForOutputDir(HWND dialog, PassphraseRequest* request) {
    // Without the shell's functions there is no browser: as if cancelled.
    const SystemFunctions& shell = GetSystemFunctions();
    if (shell.shGetMalloc == nullptr || shell.shBrowseForFolderA == nullptr ||
        shell.shGetPathFromIDListA == nullptr) {
        return false;
    }
    IMalloc* taskAllocator = nullptr;
    if (FAILED(shell.shGetMalloc(&taskAllocator))) return false;
    const ShellAllocator allocator(taskAllocator);
    char title[StringTableBufferSize] = {};
    LoadStringA(GetModuleInstance(), IDS_CHOOSE_OUTPUT_DIRECTORY, title, StringTableBufferSize);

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
    if (chosen == nullptr) return false;
    const ShellMemory chosenList(allocator, chosen);
    shell.shGetPathFromIDListA(chosen, request->outputDir);
    return true;
}
