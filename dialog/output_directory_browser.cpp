#include <shlobj.h>

#include "dialog/folder_browser_setup.h"
#include "dialog/passphrase_request.h"
#include "resources/resource_ids.h"

namespace {
constexpr int StringBufferSize = 256;
}

bool BrowseForOutputDir(HWND dialog, PassphraseRequest* request) {
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator))) return false;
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
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (chosen == nullptr) {
        allocator->Release();
        return false;
    }
    SHGetPathFromIDListA(chosen, request->outputDir);
    allocator->Free(chosen);
    allocator->Release();
    return true;
}
