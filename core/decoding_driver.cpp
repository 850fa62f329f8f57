#include "core/decoding_driver.h"

#include "core/extraction_run.h"
#include "core/locate_archive.h"
#include "core/name_collision.h"
#include "crypto/key_derivation.h"
#include "crypto/secure_wipe.h"
#include "dialog/passphrase_dialog.h"
#include "resources/resource_ids.h"
#include "shell/module_instance.h"
#include "shell/progress_dialog.h"

namespace {

constexpr int StringBufferSize = 256;
constexpr unsigned OutputDirectorySize = 264;
constexpr UINT ErrorBoxFlags = MB_ICONERROR | MB_SETFOREGROUND;
const char FolderLineFormat[] = "To '%s'";
const char DecodingErrorText[] = "Error decoding file";
const char OverLengthText[] =
    "Filename exceeds maximum length.\nTry decrypting to the root of a volume.";

Status OnProgress(const DecodeJob& job, const ProgressFields& progress) {
    if (progress.total == 0) return StatusOk;
    const uint64_t percent = progress.done * 100 / progress.total;
    return SetProgress(job.progressWindow, static_cast<int32_t>(percent & 0xFFFFFFFFu), 0);
}

Status OnCollision(const DecodeJob& job, const CollisionFields& collision) {
    char title[StringBufferSize] = {};
    LoadStringA(GetModuleInstance(), IDS_SELECT_OTHER_FILENAME, title, StringBufferSize);
    return ResolveNameCollision(job.progressWindow, title, collision.proposedPath,
                                collision.chosenPath, job.createdItems)
               ? StatusOk
               : ErrorUserAbort;
}

}  // namespace

void DefaultOutputDirectory(char* buffer) {
    char path[PathBufferSize + 1] = {};
    GetModuleFileNameA(nullptr, path, PathBufferSize);
    char* afterLastBackslash = path;
    for (char* p = path; *p != '\0'; p = CharNextA(p)) {
        if (*p == '\\') afterLastBackslash = p + 1;
    }
    *afterLastBackslash = '\0';
    lstrcpynA(buffer, path, PathBufferSize);
}

Status HandleStatusEvent(const StatusEvent* event, void* context) {
    const DecodeJob& job = *static_cast<const DecodeJob*>(context);
    if (IsCancelRequested(job.progressWindow)) return ErrorUserAbort;
    switch (event->kind) {
        case EventProgress:
            return OnProgress(job, event->progress);
        case EventItem:
            ShowCurrentItem(job.progressWindow, FolderLineFormat, event->item.path, 0);
            return StatusOk;
        case EventCollision:
            // The Save-As dialog and its prompts show over the item they are about.
            ShowPendingLines(job.progressWindow);
            return OnCollision(job, event->collision);
        case EventError:
            ShowPendingLines(job.progressWindow);
            MessageBoxA(
                job.progressWindow,
                event->error.code == ErrorBufferTooSmall ? OverLengthText : DecodingErrorText,
                event->error.subject, ErrorBoxFlags);
            return StatusOk;  // the producer has recorded the error already
        default:
            return StatusOk;
    }
}

Status RunDecode(HWND progressWindow, void* context) {
    DecodeJob* job = static_cast<DecodeJob*>(context);
    job->progressWindow = progressWindow;

    ArchiveTrailer trailer;
    char archivePath[PathBufferSize] = {};
    Status status = LocateArchive(progressWindow, &trailer, archivePath);
    if (status != StatusOk) return status;

    char outputDirectory[OutputDirectorySize] = {};
    DefaultOutputDirectory(outputDirectory);
    Cast5Context* keySchedule = nullptr;
    status = AskPassphrase(progressWindow, &trailer, &keySchedule, outputDirectory);
    if (status == StatusOk) {
        CreatedItemList created = {nullptr};
        job->createdItems = &created;
        status = RunExtraction(&trailer, keySchedule, &created, archivePath, outputDirectory,
                               HandleStatusEvent, job);
        if (status != StatusOk) {
            RollBackCreatedItems(&created);
        } else {
            DropCreatedItems(&created);
        }
        job->createdItems = nullptr;
    }
    // Wiped and freed on every path; null after a cancelled or failed dialog.
    ReleaseKeySchedule(keySchedule);
    SecureWipe(outputDirectory, sizeof outputDirectory);
    SecureWipe(archivePath, sizeof archivePath);
    return status;
}

Status StartDecoding(HWND hiddenWindow) {
    DecodeJob job = {};
    return RunWithProgress(hiddenWindow, RunDecode, &job);
}
