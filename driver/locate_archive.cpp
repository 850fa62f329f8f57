#include "driver/locate_archive.h"

#include "core/archive_location.h"
#include "resources/resource_ids.h"
#include "win32/error_box.h"
#include "win32/module_instance.h"

namespace {
// The captions and messages of this step have buffers of their own, smaller than those of
// the other string-table entries (StringTableBufferSize).
constexpr int LocationTextSize = 100;
}  // namespace

Status LocateArchive(HWND owner, ArchiveTrailer* trailer, char* archivePath) {
    char caption[LocationTextSize] = {};
    LoadStringA(GetModuleInstance(), IDS_ZEM_ERROR, caption, LocationTextSize);
    char executable[PathBufferSize + 1] = {};
    // A path that fills the buffer was cut short; FindArchive reports it as unreadable.
    GetModuleFileNameA(nullptr, executable, PathBufferSize + 1);

    ArchiveLocationFailure failure;
    if (FindArchive(executable, trailer, archivePath, &failure)) return StatusOk;

    char text[LocationTextSize] = {};
    LoadStringA(GetModuleInstance(), failure.messageId, text, LocationTextSize);
    MessageBoxA(owner, text, failure.captionId != 0 ? caption : failure.captionPath, ErrorBoxFlags);
    return ErrorUserAbort;
}
