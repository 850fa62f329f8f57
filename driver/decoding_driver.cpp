#include "driver/decoding_driver.h"

#include "base/secure_wipe.h"
#include "core/created_items.h"
#include "core/extraction_run.h"
#include "core/output_folder.h"
#include "crypto/key_derivation.h"
#include "dialog/passphrase_dialog.h"
#include "driver/device_name_target.h"
#include "driver/journal_start.h"
#include "driver/locate_archive.h"
#include "driver/name_collision.h"
#include "path_text/output_folder_text.h"
#include "resources/resource_ids.h"
#include "shell/progress_dialog.h"
#include "win32/ansi_code_page.h"
#include "win32/error_box.h"
#include "win32/module_instance.h"
#include "win32/string_table.h"

namespace {

constexpr unsigned OutputDirectorySize = 264;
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
    char title[StringTableBufferSize] = {};
    LoadStringA(GetModuleInstance(), IDS_SELECT_OTHER_FILENAME, title, StringTableBufferSize);
    if (collision.nameReserved == 0) {
        return ResolveNameCollision(job.progressWindow, title, collision.proposedPath,
                                    collision.chosenPath, collision.createdItems,
                                    collision.fileSystem)
                   ? StatusOk
                   : ErrorUserAbort;
    }
    // A device's name (aux.c) is taken like a clash, with the Save-As dialog at once, starting
    // from a name that can be used.
    lstrcpynA(collision.chosenPath, collision.proposedPath, PathBufferSize);
    SuggestUsableName(collision.chosenPath);
    return ChooseTargetFile(job.progressWindow, title, collision.chosenPath, true,
                            collision.createdItems, collision.fileSystem) != 0
               ? StatusOk
               : ErrorUserAbort;
}

// A folder named in the dialog that does not exist yet is made now that the passphrase has
// been accepted, each new level on the run's list: a failed or cancelled run removes it.
Status MakeFolderForOutput(DecodeJob* job, const char* outputDirectory, CreatedItemList* created,
                           const FileSystem* fileSystem) {
    char failedLevel[PathBufferSize] = {};
    const Status status =
        MakeOutputFolder(outputDirectory, created, fileSystem, failedLevel, AnsiCharacterLength);
    if (status == ErrorCannotCreateFile) {
        StatusEvent event{};
        event.kind = EventError;
        event.error.subject = failedLevel;
        event.error.code = status;
        HandleStatusEvent(&event, job);  // the message a folder that cannot be made shows
    }
    SecureWipe(failedLevel, sizeof failedLevel);
    return status;
}

}  // namespace

void DefaultOutputDirectory(char* buffer) {
    char path[PathBufferSize + 1] = {};  // the last byte stays zero when the path is cut short
    GetModuleFileNameA(nullptr, path, PathBufferSize);
    FolderOfPath(path, buffer, PathBufferSize, IsAnsiLeadByte);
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
            // Sent for every file: the lines are shown only when a dialog opens (name_collision).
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
        CreatedItemList created = {};
        // The run's folders are held from the start: nothing put in their place is written to.
        FileSystem* fileSystem = OpenConfinedFileSystem(outputDirectory);
        status = fileSystem != nullptr
                     ? MakeFolderForOutput(job, outputDirectory, &created, fileSystem)
                     : ErrorOutOfMemory;
        // What an earlier run killed here left is put back before anything else.
        RunJournal journal;
        if (status == StatusOk) {
            status = StartProgramJournal(progressWindow, &journal, fileSystem, outputDirectory);
            if (status == StatusOk) AttachRunJournal(&created, &journal);
        }
        if (status == StatusOk) {
            // A decoder's own mark stands in for a data file that has none.
            char executable[PathBufferSize + 1] = {};
            GetModuleFileNameA(nullptr, executable, sizeof executable);
            status = RunExtraction(&trailer, keySchedule, &created, archivePath, outputDirectory,
                                   HandleStatusEvent, job, fileSystem, executable);
        }
        if (fileSystem != nullptr) SettleCreatedItems(status, &created, fileSystem);
        CloseConfinedFileSystem(fileSystem);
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
