#include "driver/locate_archive.h"

#include "core/archive_location.h"
#include "resources/resource_ids.h"
#include "win32/error_box.h"
#include "win32/module_instance.h"

namespace {
// The captions and messages of this step have buffers of their own, smaller than those of
// the other string-table entries (StringTableBufferSize).
constexpr int LocationTextSize = 100;

unsigned LocationMessageId(ArchiveLocationError error) {
    switch (error) {
        case ArchiveLocationError::CannotOpen:
            return IDS_CANNOT_OPEN_FOR_READING;
        case ArchiveLocationError::DecoderWithoutSuffix:
            return IDS_DECODER_WITHOUT_SUFFIX;
        case ArchiveLocationError::NotValid:
            break;
    }
    return IDS_NOT_VALID_ARCHIVE;
}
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
    LoadStringA(GetModuleInstance(), LocationMessageId(failure.error), text, LocationTextSize);
    // A file that cannot be opened is named in the caption; the other failures are the archive's.
    const bool unreadable = failure.error == ArchiveLocationError::CannotOpen;
    MessageBoxA(owner, text, unreadable ? failure.path : caption, ErrorBoxFlags);
    return ErrorUserAbort;
}
