#include "dialog/output_folder_check.h"

#include <windows.h>

#include "core/output_folder.h"
#include "win32/ansi_code_page.h"

namespace {

PathKind KindOfPath(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory : PathKind::Other;
}

}  // namespace

bool CanBeOutputFolder(const char* path) {
    if (path[0] == '\0') return false;
    return KindOfPath(path) == PathKind::Directory ||
           CanMakeFolder(path, KindOfPath, AnsiCharacterLength);
}
