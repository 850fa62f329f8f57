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
#include "driver/output_folder_failure.h"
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

// What making the output folder hands on to the run: the levels it made and the run's disk.
struct RunStart {
    CreatedItemList created;
    FileSystem* fileSystem;  // opened for the folder of the last OK; null before the first
};

// A folder named in the dialog that does not exist yet is made once the passphrase has been
// accepted, each new level on the run's list: a failed or cancelled run removes it. One that
// cannot be made is said so in the dialog, which stays open; what was made first is gone by
// then. The run's folders are held from here on: nothing put in their place is written to.
Status MakeFolderForOutput(HWND dialog, const char* outputDirectory, void* context) {
    RunStart* start = static_cast<RunStart*>(context);
    CloseConfinedFileSystem(start->fileSystem);  // a folder refused before may differ from this
    start->fileSystem = OpenConfinedFileSystem(outputDirectory);
    if (start->fileSystem == nullptr) return ErrorOutOfMemory;
    char failedLevel[PathBufferSize] = {};
    const Status status = MakeOutputFolder(outputDirectory, &start->created, start->fileSystem,
                                           failedLevel, AnsiCharacterLength);
    if (status == ErrorCannotCreateFile) {
        const DWORD reason = GetLastError();  // before the removal can change it
        SettleCreatedItems(status, &start->created, start->fileSystem);
        ShowOutputFolderFailure(dialog, failedLevel[0] != '\0' ? failedLevel : outputDirectory,
                                reason);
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
    RunStart start = {{}, nullptr};
    RunJournal journal;  // settled with the list, which points to it
    status = AskPassphrase(progressWindow, &trailer, &keySchedule, outputDirectory,
                           MakeFolderForOutput, &start);
    if (status == StatusOk) {
        // What an earlier run killed here left is put back before anything else.
        status = StartProgramJournal(progressWindow, &journal, start.fileSystem, outputDirectory);
        if (status == StatusOk) AttachRunJournal(&start.created, &journal);
    }
    if (status == StatusOk) {
        // A decoder's own mark stands in for a data file that has none.
        char executable[PathBufferSize + 1] = {};
        GetModuleFileNameA(nullptr, executable, sizeof executable);
        status = RunExtraction(&trailer, keySchedule, &start.created, archivePath, outputDirectory,
                               HandleStatusEvent, job, start.fileSystem, executable);
    }
    // Whatever is on the list was made through the run's disk.
    if (start.fileSystem != nullptr) SettleCreatedItems(status, &start.created, start.fileSystem);
    CloseConfinedFileSystem(start.fileSystem);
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
