#include "driver/name_collision.h"

#include <commdlg.h>

#include <cstring>

#include "base/path_buffer_size.h"
#include "driver/device_name_target.h"
#include "path_text/clash_naming.h"
#include "resources/resource_ids.h"
#include "shell/progress_dialog.h"
#include "win32/ansi_code_page.h"
#include "win32/error_box.h"
#include "win32/module_instance.h"
#include "win32/scoped_win.h"
#include "win32/system_functions.h"

namespace {

constexpr int FilterBufferSize = 500;
constexpr DWORD SaveDialogFlags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;  // 0xC
// The parameter record as the oldest systems know it.
constexpr DWORD SaveDialogRecordSize = 76;
constexpr UINT OverwritePromptFlags = MB_OKCANCEL | ErrorBoxFlags;

static_assert(SaveDialogRecordSize <= sizeof(OPENFILENAMEA), "the old record is a prefix");

// The filter list of the dialog: entry 5043 with every '@' turned into a zero.
void LoadFilter(char (&filter)[FilterBufferSize]) {
    std::memset(filter, 0, sizeof filter);
    LoadStringA(GetModuleInstance(), IDS_FILE_FILTER, filter, FilterBufferSize);
    for (char* p = filter; *p != '\0';) {
        char* next = CharNextA(p);
        if (*p == '@') *p = '\0';
        p = next;
    }
}

bool ShowSaveDialog(HWND owner, const char* title, char* path, const char* extension) {
    char filter[FilterBufferSize];
    LoadFilter(filter);
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = SaveDialogRecordSize;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = PathBufferSize;
    dialog.lpstrTitle = title;
    dialog.lpstrDefExt = extension[0] != '\0' ? extension : nullptr;
    dialog.Flags = SaveDialogFlags;
    // Without the common dialogs no other name can be asked for: as if cancelled.
    const GetSaveFileNameAFunction getSaveFileName = GetSystemFunctions().getSaveFileNameA;
    return getSaveFileName != nullptr && getSaveFileName(&dialog) != FALSE;
}

// A file can be replaced when it can be opened for writing, exclusively, as it is.
bool CanReplace(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    const ScopedHandle file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}

}  // namespace

int ChooseTargetFile(HWND owner, const char* title, char* path, bool showDialogFirst,
                     CreatedItemList* createdItems, const FileSystem* fileSystem) {
    const CodePageText ansi = {IsAnsiLeadByte, SameAnsiTextIgnoringCase};
    bool showDialog = showDialogFirst;
    for (;;) {
        char passStart[PathBufferSize];
        lstrcpynA(passStart, path, PathBufferSize);
        char extension[PathBufferSize] = {};
        if (const char* current = ExtensionOf(path, ansi.isLeadByte)) {
            lstrcpynA(extension, current, PathBufferSize);
        }
        if (showDialog) {
            // The dialog and its prompts show over the item they are about; only here, since
            // every file passes through and each showing waits on the dialog's thread.
            ShowPendingLines(owner);
            if (!ShowSaveDialog(owner, title, path, extension)) return 0;
            if (KeepExtension(path, PathBufferSize, extension, ansi) == ExtensionOutcome::TooLong) {
                // No room for the extension: the dialog again, on the name that is taken.
                lstrcpynA(path, passStart, PathBufferSize);
                continue;
            }
            // A device's name (con.c) is no file to write or replace: asked again.
            if (PathNamesDevice(fileSystem, path)) {
                SuggestUsableName(path);
                continue;
            }
        }
        // Whatever the system reports attributes for exists, even when it cannot be opened.
        if (!fileSystem->pathExists(fileSystem, path)) return 1;
        if (!showDialog) {
            showDialog = true;
            continue;
        }
        if (MessageBoxA(owner, path, "File exists. Overwrite it?", OverwritePromptFlags) != IDOK) {
            continue;
        }
        // Moved aside rather than emptied: the file comes back if the run fails.
        if (CanReplace(path) && MoveAsideExistingFile(createdItems, path, fileSystem) == StatusOk) {
            return 1;
        }
        MessageBoxA(owner, path, "Could not write to file!", ErrorBoxFlags);
    }
}

bool ResolveNameCollision(HWND owner, const char* title, const char* proposedPath, char* chosenPath,
                          CreatedItemList* createdItems, const FileSystem* fileSystem) {
    lstrcpynA(chosenPath, proposedPath, PathBufferSize);
    return ChooseTargetFile(owner, title, chosenPath, false, createdItems, fileSystem) != 0;
}
