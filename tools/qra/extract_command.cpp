// extract, list and test: locate the archive as the Windows program does, check the
// passphrase, and run the one extraction pipeline; list and test write nothing to disk.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/archive_location.h"
#include "core/created_items.h"
#include "core/extraction_run.h"
#include "core/file_system.h"
#include "crypto/key_derivation.h"
#include "tools/qra/code_page_file_system.h"
#include "tools/qra/commands.h"
#include "tools/qra/passphrase_input.h"
#include "tools/qra/passphrase_source.h"
#include "tools/qra/text_encoding.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace {

// list and test pretend to write: names and sizes go through the writer, nothing to disk.
uint8_t discardedFile;
bool PretendCreateDirectory(const char*) { return true; }
bool PretendRemove(const char*) { return true; }
OutputFile* PretendOpen(const char*) { return reinterpret_cast<OutputFile*>(&discardedFile); }
std::size_t PretendWrite(OutputFile*, const uint8_t*, std::size_t count) { return count; }
bool PretendClose(OutputFile*) { return true; }
bool NothingExists(const char*) { return false; }
bool PretendRename(const char*, const char*) { return true; }
std::size_t NoMark(const char*, uint8_t*, std::size_t) { return 0; }  // nothing to pass on
bool PretendMark(const char*, const uint8_t*, std::size_t) { return true; }

const FileSystem DiscardingFileSystem = {
    PretendCreateDirectory, PretendRemove, PretendOpen,   PretendWrite,
    PretendClose,           PretendRemove, NothingExists, NothingExists,
    PretendRename,          NoMark,        PretendMark,   PretendRemove};

struct RunContext {
    const Options* options;
    std::size_t outputPrefixLength;  // the output folder in front of every path
    bool showProgress;
    bool writing;  // extract; list and test touch no disk
    bool listing;
    int lastPercent;
    CreatedItemList* created;      // the run's list, where a replaced file is recorded
    const FileSystem* fileSystem;  // what the run writes through
};

// A name or path for the terminal: UTF-8, with '/' between levels outside Windows.
std::string Readable(const char* ansi, unsigned codePage) {
    std::string utf8;
    if (!CodePageToUtf8(ansi, codePage, &utf8)) utf8 = ansi;
#ifndef _WIN32
    for (char& c : utf8) {
        if (c == '\\') c = '/';
    }
#endif
    return utf8;
}

bool IsDirectory(std::string path) {
#ifndef _WIN32
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
#endif
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

const char* LocationMessage(unsigned messageId) {
    switch (messageId) {
        case 5083:
            return "This is not a valid ZEM QRA file!";
        case 5089:
            return "Error: Could not open the file for reading.";
        case 5090:
            return "Error: This executable is a decoder without the .decoder.qra.exe suffix.";
        default:
            return "the archive cannot be found";
    }
}

std::string ErrorMessage(const StatusEvent& event, unsigned codePage) {
    const std::string subject = Readable(event.error.subject, codePage);
    switch (event.error.code) {
        case ErrorBufferTooSmall:
            return "'" + subject + "': the name is too long for a Windows path";
        case ErrorCannotCreateFile:
            return "cannot create '" + subject +
                   "' (missing folder, no permission, or a name "
                   "that could leave the output folder)";
        case ErrorDamagedArchive:
            return "'" + subject + "' is damaged: its data ends early or does not decompress";
        case ErrorCannotOpenArchive:
            return "cannot open '" + subject + "' for reading";
        case ErrorOutOfMemory:
            return "out of memory";
        default:
            return "'" + subject + "': error " + std::to_string(event.error.code);
    }
}

Status HandleToolEvent(const StatusEvent* event, void* opaque) {
    RunContext* run = static_cast<RunContext*>(opaque);
    switch (event->kind) {
        case EventProgress:
            if (run->showProgress && event->progress.total != 0) {
                const int percent =
                    static_cast<int>(event->progress.done * 100 / event->progress.total);
                if (percent != run->lastPercent) {
                    run->lastPercent = percent;
                    std::fprintf(stderr, "\r%3d%%", percent);
                }
            }
            return 0;
        case EventItem:
            if (run->listing) {
                std::printf("%s\n", Readable(event->item.path + run->outputPrefixLength,
                                             run->options->codePage)
                                        .c_str());
            }
            return 0;
        case EventCollision:
            std::strncpy(event->collision.chosenPath, event->collision.proposedPath,
                         PathBufferSize - 1);
            event->collision.chosenPath[PathBufferSize - 1] = '\0';
            if (run->writing && run->fileSystem->pathExists(event->collision.proposedPath)) {
                const std::string shown =
                    Readable(event->collision.proposedPath, run->options->codePage);
                const char* newline = run->showProgress ? "\n" : "";
                if (!run->options->overwrite) {
                    std::fprintf(stderr,
                                 "%sqra: '%s' exists; nothing was extracted (--overwrite "
                                 "replaces it)\n",
                                 newline, shown.c_str());
                    return ErrorUserAbort;
                }
                // Moved aside, not deleted: a run that fails later puts it back.
                if (IsDirectory(SystemPath(event->collision.proposedPath)) ||
                    MoveAsideExistingFile(run->created, event->collision.proposedPath,
                                          run->fileSystem) != 0) {
                    std::fprintf(stderr, "%sqra: cannot replace '%s'; nothing was extracted\n",
                                 newline, shown.c_str());
                    return ErrorUserAbort;
                }
            }
            return 0;
        case EventError:
            std::fprintf(stderr, "%sqra: %s\n", run->showProgress ? "\n" : "",
                         ErrorMessage(*event, run->options->codePage).c_str());
            return 0;
        default:
            return 0;
    }
}

}  // namespace

int RunExtract(const Options& options) {
    const std::string& archive = options.paths[0];
    ArchiveTrailer trailer;
    char archivePath[PathBufferSize];
    ArchiveLocationFailure failure;
    if (archive.size() >= PathBufferSize) {
        std::fprintf(stderr, "qra: '%s': the path is too long\n", archive.c_str());
        return ExitFailure;
    }
    if (!FindArchive(archive.c_str(), &trailer, archivePath, &failure)) {
        const char* where = failure.captionId == 0 ? failure.captionPath : archive.c_str();
        std::fprintf(stderr, "qra: %s: %s\n", where, LocationMessage(failure.messageId));
        return ExitFailure;
    }

    std::string passphrase, error;
    if (!ObtainPassphrase(options, false, false, &passphrase, &error)) {
        std::fprintf(stderr, "qra: %s\n", error.c_str());
        return ExitFailure;
    }
    Cast5Context* key = nullptr;
    const int accepted = CheckPassphrase(passphrase.c_str(), &trailer, &key);
    WipePassphrase(&passphrase);
    if (!accepted) {
        std::fprintf(stderr, "qra: wrong passphrase\n");
        return ExitWrongPassphrase;
    }

    const bool writing = options.command == Command::Extract;
    std::string outputDirectory;
    if (writing) {
        // Paths are built in the archive's code page, the output folder's included.
        std::string folder = options.directory.empty() ? "." : options.directory;
        const char last = folder.back();
        if (last != '/' && last != '\\') folder += '/';
#ifdef _WIN32
        outputDirectory = folder;
#else
        if (!Utf8ToCodePage(folder, options.codePage, &outputDirectory)) {
            std::fprintf(stderr, "qra: the folder name '%s' cannot be written in code page %u\n",
                         folder.c_str(), options.codePage);
            ReleaseKeySchedule(key);
            return ExitFailure;
        }
#endif
    }
    CreatedItemList created = {nullptr};
    const FileSystem* fileSystem =
        writing ? CodePageFileSystem(options.codePage) : &DiscardingFileSystem;
    RunContext run{};
    run.options = &options;
    run.outputPrefixLength = outputDirectory.size();
    run.showProgress = writing && isatty(2) != 0;
    run.writing = writing;
    run.listing = options.command == Command::List;
    run.lastPercent = -1;
    run.created = &created;
    run.fileSystem = fileSystem;
    // The archive named may be a decoder: its mark stands in for a data file that has none.
    const Status status =
        RunExtraction(&trailer, key, &created, archivePath, outputDirectory.c_str(),
                      HandleToolEvent, &run, fileSystem, archive.c_str());
    ReleaseKeySchedule(key);
    if (run.showProgress) std::fputs("\n", stderr);
    if (status != 0) {
        RollBackCreatedItems(&created, fileSystem);
        return ExitFailure;
    }
    DropCreatedItems(&created, fileSystem);
    if (options.command == Command::Test) std::printf("%s: OK\n", archive.c_str());
    return ExitSuccess;
}
