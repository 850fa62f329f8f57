#include "dialog/folder_browser_setup.h"

#include <shlwapi.h>

#include <cstring>

#include "win32/system_libraries.h"

namespace {

// Values of newer headers, spelt out.
constexpr UINT NewDialogStyle = 0x0040;  // BIF_NEWDIALOGSTYLE
constexpr DWORD FirstShellWithNewLook = 5;

using DllGetVersionFunction = HRESULT(CALLBACK*)(DLLVERSIONINFO*);
using OleInitializeFunction = HRESULT(WINAPI*)(LPVOID);
using OleUninitializeFunction = void(WINAPI*)();

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

DWORD ShellMajorVersion() {
    HMODULE shell = GetModuleHandleA("shell32.dll");
    if (shell == nullptr) shell = LoadSystemLibrary("shell32.dll");
    const auto getVersion = Lookup<DllGetVersionFunction>(shell, "DllGetVersion");
    if (getVersion == nullptr) return 4;  // Windows 95 and NT 4 without the desktop update
    DLLVERSIONINFO version = {};
    version.cbSize = sizeof version;
    return SUCCEEDED(getVersion(&version)) ? version.dwMajorVersion : 4;
}

bool IsDirectory(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Cuts path back to its deepest level that is a directory; empty when none is.
void CutToExistingFolder(char* path) {
    std::size_t length = std::strlen(path);
    while (length > 0 && !IsDirectory(path)) {
        while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/') --length;
        while (length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/')) --length;
        // Keep the separator of a drive's root: "C:" alone is the drive's current folder.
        path[length] = '\0';
        if (length == 2 && path[1] == ':') {
            path[2] = '\\';
            path[3] = '\0';
            if (!IsDirectory(path)) path[0] = '\0';
            return;
        }
    }
}

int CALLBACK OpenAtStartFolder(HWND browser, UINT message, LPARAM, LPARAM startFolder) {
    const char* folder = reinterpret_cast<const char*>(startFolder);
    if (message == BFFM_INITIALIZED && folder[0] != '\0') {
        // Wine's browser finds the folder by matching each level of the path against its tree
        // byte for byte, the level's last-access time included, and its own reading of a
        // folder changed since last read moves that time: when a folder on the way was just
        // changed, the first walk stops short of it. The second walk meets the times the
        // first one settled; on Windows it selects what is already selected.
        for (int walk = 0; walk < 2; ++walk) {
            SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, startFolder);
        }
    }
    return 0;
}

}  // namespace

FolderBrowserSetup::FolderBrowserSetup(const char* startFolder) {
    lstrcpynA(startFolder_, startFolder, MAX_PATH);
    CutToExistingFolder(startFolder_);
    if (ShellMajorVersion() < FirstShellWithNewLook) return;
    HMODULE ole = LoadSystemLibrary("ole32.dll");
    const auto oleInitialize = Lookup<OleInitializeFunction>(ole, "OleInitialize");
    const auto oleUninitialize = Lookup<OleUninitializeFunction>(ole, "OleUninitialize");
    // S_FALSE: already initialised on this thread; each success is paired with an uninit.
    if (oleInitialize != nullptr && oleUninitialize != nullptr &&
        SUCCEEDED(oleInitialize(nullptr))) {
        newLook_ = true;
        oleUninitialize_ = oleUninitialize;
    }
}

FolderBrowserSetup::~FolderBrowserSetup() {
    if (oleUninitialize_ != nullptr) oleUninitialize_();
}

void FolderBrowserSetup::Apply(BROWSEINFOA* info) const {
    info->ulFlags = BIF_RETURNONLYFSDIRS | (newLook_ ? NewDialogStyle : 0);
    info->lpfn = OpenAtStartFolder;
    info->lParam = reinterpret_cast<LPARAM>(startFolder_);
}
