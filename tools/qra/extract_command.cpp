// extract, list and test: locate the archive as the Windows program does, check the
// passphrase, and run the one extraction pipeline; list and test write nothing to disk.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/archive_location.h"
#include "core/created_items.h"
#include "core/extraction_run.h"
#include "core/file_system.h"
#include "core/record_name.h"
#include "crypto/key_derivation.h"
#include "tools/qra/archive_input.h"
#include "tools/qra/cancel_signals.h"
#include "tools/qra/clash_question.h"
#include "tools/qra/code_page_file_system.h"
#include "tools/qra/commands.h"
#include "tools/qra/journal_repair.h"
#include "tools/qra/link_guard.h"
#include "tools/qra/listing.h"
#include "tools/qra/member_selection.h"
#include "tools/qra/output_directory.h"
#include "tools/qra/passphrase_input.h"
#include "tools/qra/passphrase_source.h"
#include "tools/qra/progress_meter.h"
#include "tools/qra/system_reason.h"
#include "tools/qra/terminal_text.h"
#include "tools/qra/text_encoding.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace {

// list and test pretend to write: names and sizes go through the writer, nothing to disk. The
// table's context counts what went by.
struct DiscardedOutput {
    uint64_t total;             // written to every file: the bytes of test's summary
    const FileSystem* namesBy;  // the table extract would write through: it sees the names
};
DiscardedOutput* Discarded(const FileSystem* self) {
    return static_cast<DiscardedOutput*>(self->context);
}
bool PretendCreateDirectory(const FileSystem*, const char*) { return true; }
bool PretendRemove(const FileSystem*, const char*) { return true; }
// A handle that is not null; nothing looks inside it.
OutputFile* PretendOpen(const FileSystem* self, const char*) {
    return reinterpret_cast<OutputFile*>(Discarded(self));
}
std::size_t PretendWrite(const FileSystem* self, OutputFile*, const uint8_t*, std::size_t count) {
    Discarded(self)->total += count;
    return count;
}
bool PretendClose(const FileSystem*, OutputFile*) { return true; }
bool NameAsExtractSeesIt(const FileSystem* self, const char* name, char* text, std::size_t size) {
    const FileSystem* names = Discarded(self)->namesBy;
    return names->nameAsSeen(names, name, text, size);
}

// The reason of the first write to standard output that failed, or 0. SIGPIPE is ignored, so
// `qra list ... | head` sees EPIPE here: the run stops at its next report and exits 1.
int outputFailure = 0;

// extract -O: each file's content goes to standard output. A failed write is the output's
// fault, not the file's: it is taken as written, and the run stops at its next report.
std::size_t WriteToStandardOutput(const FileSystem* self, OutputFile*, const uint8_t* bytes,
                                  std::size_t count) {
    Discarded(self)->total += count;
    if (outputFailure == 0 && std::fwrite(bytes, 1, count, stdout) != count) {
        outputFailure = errno != 0 ? errno : EIO;
    }
    return count;
}
bool NothingExists(const FileSystem*, const char*) { return false; }
bool PretendRename(const FileSystem*, const char*, const char*) { return true; }
std::size_t NoMark(const FileSystem*, const char*, uint8_t*, std::size_t) {
    return 0;  // nothing to pass on
}
bool PretendMark(const FileSystem*, const char*, const uint8_t*, std::size_t) { return true; }

// Nothing written, so no journal: its calls are null. A run gives it its DiscardedOutput.
const FileSystem DiscardingFileSystem = {
    .createDirectory = PretendCreateDirectory,
    .removeDirectory = PretendRemove,
    .openFileForWriting = PretendOpen,
    .writeFile = PretendWrite,
    .closeFile = PretendClose,
    .deleteFile = PretendRemove,
    .pathExists = NothingExists,
    .directoryExists = NothingExists,
    .renameFile = PretendRename,
    .nameAsSeen = nullptr,
    .reservesDeviceNames = false,
    .readZoneMark = NoMark,
    .writeZoneMark = PretendMark,
    .deleteZoneMark = PretendRemove,
    .context = nullptr,
    .openJournal = nullptr,
    .readJournal = nullptr,
    .appendJournal = nullptr,
    .flushJournal = nullptr,
    .closeJournal = nullptr,
    .flushFile = PretendRemove,
    .setHidden = nullptr,
};

enum class ListingForm { Plain, Long, Nul, Json };

struct RunContext {
    const Options* options;
    ListingForm form;
    const char* outputDirectory;     // in front of every path, in the archive's code page
    std::size_t outputPrefixLength;  // its length
    bool showProgress;
    bool writing;  // extract; list and test touch no disk
    bool listing;
    ProgressMeter meter;
    uint64_t items;  // files and folders chosen; files are the items with a collision
    uint64_t files;
    uint64_t kept;             // existing files left as they were
    bool askOnTerminal;        // a clash is asked about
    bool replaceAll, keepAll;  // the answers "A" and "N"
    MemberSelection selection;
    bool jsonStarted;  // list --json: the first object is out
    ListingTotals totals;
    bool separatorsNoted;  // the note on dropped leading separators, given once a run
    // extract with members: the folders leading to a chosen item are made through these.
    const FileSystem* fileSystem;
    CreatedItemList* created;
};

void WriteOutput(const std::string& text) {
    if (outputFailure == 0 && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        outputFailure = errno != 0 ? errno : EIO;
    }
}

// False, with the reason shown, when what went to standard output did not all get there.
bool OutputComplete() {
    if (std::fflush(stdout) != 0 && outputFailure == 0) outputFailure = errno != 0 ? errno : EIO;
    if (outputFailure == 0) return true;
    std::fprintf(stderr, "qra: cannot write to standard output: %s\n",
                 std::strerror(outputFailure));
    return false;
}

#ifdef _WIN32
constexpr char Separator = '\\';  // names show Windows' own separator there
#else
constexpr char Separator = '/';
#endif

// A name or path exactly: UTF-8, with `separator` between levels.
std::string ExactName(const char* ansi, unsigned codePage, char separator) {
    std::string utf8;
    if (!CodePageToUtf8(ansi, codePage, &utf8)) {
        // Bytes the code page does not know are shown as numbers, not sent on raw.
        utf8.clear();
        for (const char* at = ansi; *at != '\0'; ++at) {
            const auto byte = static_cast<unsigned char>(*at);
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            utf8 += byte < 0x80 ? std::string(1, *at) : std::string(escape);
        }
    }
    for (char& c : utf8) {
        if (c == '\\' || c == '/') c = separator;
    }
    return utf8;
}

// A name or path for the terminal: as ExactName with the platform's separator, control
// characters escaped.
std::string Readable(const char* ansi, unsigned codePage) {
    return EscapedForTerminal(ExactName(ansi, codePage, Separator));
}

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

void ShowListedItem(RunContext* run, const ItemFields& item) {
    const char* relative = item.path + run->outputPrefixLength;
    const unsigned codePage = run->options->codePage;
    const bool folder = item.isDirectory != 0;
    switch (run->form) {
        case ListingForm::Plain:
            WriteOutput(Readable(relative, codePage) + (folder ? std::string(1, Separator) : "") +
                        "\n");
            return;
        case ListingForm::Long:
            WriteOutput(
                folder ? ListingFolderLine(Readable(relative, codePage), &run->totals)
                       : ListingFileLine(Readable(relative, codePage), item.size, &run->totals));
            return;
        case ListingForm::Nul: {
            std::string name = ExactName(relative, codePage, Separator);
            if (folder) name += Separator;
            name += '\0';
            WriteOutput(name);
            return;
        }
        case ListingForm::Json:
            WriteOutput(std::string(run->jsonStarted ? ",\n" : "[\n") +
                        "{\"name\":" + JsonString(ExactName(relative, codePage, Separator)) +
                        ",\"type\":\"" + (folder ? "folder" : "file") +
                        "\",\"size\":" + std::to_string(item.size) + "}");
            run->jsonStarted = true;
            return;
    }
}

// extract with members: the folders above a chosen item that the archive's own records did not
// make (they were not chosen) are made now, each on the run's list. False, with the reason
// shown, when one cannot be made.
bool MakeLeadingFolders(RunContext* run, const char* path) {
    const std::string whole = path;
    const FileSystem* fileSystem = run->fileSystem;
    for (std::size_t at = run->outputPrefixLength; at < whole.size(); ++at) {
        if (whole[at] != '\\' && whole[at] != '/') continue;
        const std::string folder = whole.substr(0, at);
        if (fileSystem->createDirectory(fileSystem, folder.c_str())) {
            if (RecordCreatedItem(run->created, folder.c_str(), true) != StatusOk) {
                fileSystem->removeDirectory(fileSystem, folder.c_str());
                std::fprintf(stderr, "%sqra: out of memory\n", ProgressErase(&run->meter).c_str());
                return false;
            }
        } else if (!fileSystem->directoryExists(fileSystem, folder.c_str())) {
            const std::string reason = LastSystemReason();
            std::fprintf(stderr, "%sqra: cannot create '%s': %s\n",
                         ProgressErase(&run->meter).c_str(),
                         Readable(folder.c_str(), run->options->codePage).c_str(), reason.c_str());
            return false;
        }
    }
    return true;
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

// Why the archive cannot be read, when it is not the system's refusal to open a file.
const char* LocationMessage(ArchiveLocationError error) {
    switch (error) {
        case ArchiveLocationError::DecoderWithoutSuffix:
            return "is a decoder whose name does not end in .decoder.qra.exe, so its data file "
                   "cannot be named";
        case ArchiveLocationError::CannotOpen:
        case ArchiveLocationError::NotValid:
            break;
    }
    return "is not an archive (no archive trailer at its end)";
}

// `pathTried`: the subject is a path the run tried to create (a name refused before any call is
// given as the bare record name); `reason`: the system's word on the last failed call.
// `archive`: the archive named, for damage found in its data.
std::string ErrorMessage(const StatusEvent& event, unsigned codePage, bool pathTried,
                         const std::string& reason, const std::string& archive) {
    const std::string subject = Readable(event.error.subject, codePage);
    const std::string where = std::to_string(event.error.recordOffset);
    switch (event.error.code) {
        case ErrorBufferTooSmall:
            // Decrypted bytes of a damaged archive are no name to show.
            if (event.error.nameUnended != 0) {
                return "'" + EscapedForTerminal(archive) + "' is damaged: the record at byte " +
                       where + " of its data has a name that does not end";
            }
            return "'" + subject + "': the name is too long for a Windows path";
        case ErrorCannotCreateFile:
            if (!pathTried) {
                return "'" + subject +
                       "': Windows would refuse this name, it is not valid text in code page " +
                       std::to_string(codePage) + ", or it could leave the output folder";
            }
            return "cannot create '" + subject + "': " + reason;
        case ErrorDamagedArchive:
            return "'" + subject +
                   "' is damaged: its data ends early or does not decompress (in the record at "
                   "byte " +
                   where + " of its data)";
        case ErrorCannotOpenArchive: {
            // Something other than a file may have been put in its place since it was checked.
            std::string refusal;
            if (!ArchiveInputIsRegular(event.error.subject, &refusal)) return refusal;
            return "cannot open '" + subject + "' for reading: " + reason;
        }
        case ErrorOutOfMemory:
            return "out of memory";
        default:
            return "'" + subject + "': error " + std::to_string(event.error.code);
    }
}

std::string LinkRefusal(const std::string& link) {
    return "'" + EscapedForTerminal(link) +
           "' is a symbolic link; nothing was extracted (links in the output folder are not "
           "followed)";
}

double SecondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The bytes of the files a successful run wrote: each is on its created list once (a replaced
// file's record is the one with the moved-aside path).
uint64_t CreatedFileBytes(const CreatedItemList& created, unsigned codePage) {
    uint64_t bytes = 0;
    for (const CreatedItem* item = created.head; item != nullptr; item = item->next) {
        if (item->isDirectory || item->movedAsidePath != nullptr) continue;
        std::string path = SystemPath(codePage, item->path);
#ifndef _WIN32
        for (char& c : path) {
            if (c == '\\') c = '/';
        }
#endif
        std::error_code failure;
        const auto size = std::filesystem::file_size(path, failure);
        if (!failure) bytes += size;
    }
    return bytes;
}

// The path under the output folder for a name the user typed ('/' between levels), in the
// archive's code page; false when it cannot be written there or could leave the folder.
bool PathForTypedName(const RunContext* run, const std::string& typed, std::string* path) {
    std::string name = typed;
    if (LeavesOutputDirectory(name.c_str())) return false;
#ifndef _WIN32
    std::string converted;
    if (!Utf8ToCodePage(name, run->options->codePage, &converted)) return false;
    name = converted;
#endif
    for (char& c : name) {
        if (c == '/') c = '\\';
    }
    *path = std::string(run->outputDirectory) + name;
    return path->size() < PathBufferSize;
}

// An existing file at the proposed path. 0: replace it (the caller moves it aside) or write to
// the chosen path, changed to a free name; AnswerSkipItem: leave it; otherwise stop.
Status AnswerClash(RunContext* run, const CollisionFields& collision) {
    if (run->options->keep || run->keepAll) {
        ++run->kept;
        --run->files;
        return AnswerSkipItem;
    }
    if (run->options->overwrite || run->replaceAll) return 0;
    std::string shown = Readable(collision.proposedPath, run->options->codePage);
    if (shown.compare(0, 2, "./") == 0) shown.erase(0, 2);
    const std::string erase = ProgressErase(&run->meter);
    if (!run->askOnTerminal) {
        std::fprintf(stderr,
                     "%sqra: '%s' exists; nothing was extracted (--overwrite replaces it, --keep "
                     "keeps it)\n",
                     erase.c_str(), shown.c_str());
        return ErrorUserAbort;
    }
    std::fputs(erase.c_str(), stderr);
    for (;;) {
        std::string typed;
        switch (AskAboutClash(shown, &typed)) {
            case ClashAnswer::Replace:
                return 0;
            case ClashAnswer::ReplaceAll:
                run->replaceAll = true;
                return 0;
            case ClashAnswer::KeepAll:
                run->keepAll = true;
                [[fallthrough]];
            case ClashAnswer::Keep:
                ++run->kept;
                --run->files;
                return AnswerSkipItem;
            case ClashAnswer::Stop:
                std::fprintf(stderr, "qra: no answer; nothing was extracted\n");
                return ErrorUserAbort;
            case ClashAnswer::Rename: {
                std::string path;
                if (!PathForTypedName(run, typed, &path)) {
                    std::fprintf(stderr, "qra: '%s' cannot be written in the output folder\n",
                                 EscapedForTerminal(typed).c_str());
                    continue;
                }
                if (collision.fileSystem->pathExists(collision.fileSystem, path.c_str())) {
                    std::fprintf(stderr, "qra: '%s' exists too\n",
                                 EscapedForTerminal(typed).c_str());
                    continue;
                }
                std::memcpy(collision.chosenPath, path.c_str(), path.size() + 1);
                return 0;
            }
        }
    }
}

Status HandleToolEvent(const StatusEvent* event, void* opaque) {
    RunContext* run = static_cast<RunContext*>(opaque);
    // A signal's cancel stops the run at its next report, as the program's Cancel does; the
    // failure a cancel brings about (a read or write it interrupted) is not the run's fault, and
    // the cancel's own line says what happened.
    if (CancelSignal() != 0) return event->kind != EventError ? ErrorUserAbort : 0;
    if (outputFailure != 0 && event->kind != EventError) return ErrorUserAbort;
    switch (event->kind) {
        case EventProgress:
            if (run->showProgress) {
                std::fputs(ProgressRedraw(&run->meter, event->progress.done, event->progress.total,
                                          SecondsNow())
                               .c_str(),
                           stderr);
            }
            return 0;
        case EventItem: {
            const std::string name =
                ExactName(event->item.path + run->outputPrefixLength, run->options->codePage, '/');
            if (!ChooseMember(&run->selection, name)) return AnswerSkipItem;
            ++run->items;
            if (event->item.leadingSeparatorsDropped != 0 && !run->separatorsNoted &&
                !run->options->quiet) {
                run->separatorsNoted = true;
                std::fprintf(stderr,
                             "%sqra: removing leading '\\' and '/' from names; the items go "
                             "inside the output folder\n",
                             ProgressErase(&run->meter).c_str());
            }
            if (run->writing) {
                const std::string link = SymbolicLinkOnPath(
                    run->options->codePage, event->item.path, run->outputPrefixLength);
                if (!link.empty()) {
                    std::fprintf(stderr, "%sqra: %s\n", ProgressErase(&run->meter).c_str(),
                                 LinkRefusal(link).c_str());
                    return ErrorUserAbort;
                }
                if (!run->selection.members.empty() && !MakeLeadingFolders(run, event->item.path)) {
                    return ErrorUserAbort;
                }
            }
            if (run->listing) ShowListedItem(run, event->item);
            return 0;
        }
        case EventCollision:
            if (event->collision.nameReserved != 0) {
                // Only where the system reserves device names (qra.exe on Windows): the program
                // asks for another name, qra has no one to ask.
                std::fprintf(stderr,
                             "%sqra: '%s' names a device on Windows and cannot be written "
                             "there; nothing was extracted (the archive's own program asks for "
                             "another name)\n",
                             ProgressErase(&run->meter).c_str(),
                             Readable(event->collision.proposedPath + run->outputPrefixLength,
                                      run->options->codePage)
                                 .c_str());
                return ErrorUserAbort;
            }
            ++run->files;
            std::strncpy(event->collision.chosenPath, event->collision.proposedPath,
                         PathBufferSize - 1);
            event->collision.chosenPath[PathBufferSize - 1] = '\0';
            if (run->writing && event->collision.fileSystem->pathExists(
                                    event->collision.fileSystem, event->collision.proposedPath)) {
                const Status answer = AnswerClash(run, event->collision);
                if (answer != StatusOk) return answer;
                if (std::strcmp(event->collision.chosenPath, event->collision.proposedPath) != 0) {
                    return 0;  // renamed: a free name, created as new
                }
                const std::string shown =
                    Readable(event->collision.proposedPath, run->options->codePage);
                const std::string erase = ProgressErase(&run->meter);
                const char* newline = erase.c_str();
                // Moved aside, not deleted: a run that fails later puts it back.
                if (IsDirectory(
                        SystemPath(run->options->codePage, event->collision.proposedPath)) ||
                    MoveAsideExistingFile(event->collision.createdItems,
                                          event->collision.proposedPath,
                                          event->collision.fileSystem) != 0) {
                    std::fprintf(stderr, "%sqra: cannot replace '%s'; nothing was extracted\n",
                                 newline, shown.c_str());
                    return ErrorUserAbort;
                }
            }
            return 0;
        case EventError: {
            const std::string reason = LastSystemReason();  // before any other call
            const bool pathTried =
                run->writing && std::strncmp(event->error.subject, run->outputDirectory,
                                             run->outputPrefixLength) == 0;
            // A link put in the way after the run looked is refused like one that was there.
            const std::string link =
                pathTried ? SymbolicLinkOnPath(run->options->codePage, event->error.subject,
                                               run->outputPrefixLength)
                          : std::string();
            if (!link.empty()) {
                std::fprintf(stderr, "%sqra: %s\n", ProgressErase(&run->meter).c_str(),
                             LinkRefusal(link).c_str());
                return 0;
            }
            std::fprintf(stderr, "%sqra: %s\n", ProgressErase(&run->meter).c_str(),
                         ErrorMessage(*event, run->options->codePage, pathTried, reason,
                                      run->options->paths[0])
                             .c_str());
            return 0;
        }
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
    std::string refusal;
    if (!ArchiveInputIsRegular(archive, &refusal)) {
        std::fprintf(stderr, "qra: %s\n", EscapedForTerminal(refusal).c_str());
        return ExitFailure;
    }
    if (!FindArchive(archive.c_str(), &trailer, archivePath, &failure)) {
        const std::string reason = LastSystemReason();    // before any other call
        if (!ArchiveInputIsRegular(archive, &refusal)) {  // put in its place since the check
            std::fprintf(stderr, "qra: %s\n", EscapedForTerminal(refusal).c_str());
            return ExitFailure;
        }
        const char* where = failure.path;
        if (failure.error != ArchiveLocationError::CannotOpen) {
            std::fprintf(stderr, "qra: '%s' %s\n", EscapedForTerminal(where).c_str(),
                         LocationMessage(failure.error));
        } else if (archive != where) {
            // A decoder whose data file is missing or cannot be read.
            std::fprintf(stderr,
                         "qra: '%s' is a decoder; its data file '%s' cannot be opened: %s\n",
                         EscapedForTerminal(archive).c_str(), EscapedForTerminal(where).c_str(),
                         reason.c_str());
        } else {
            std::fprintf(stderr, "qra: cannot open the archive '%s': %s\n",
                         EscapedForTerminal(archive).c_str(), reason.c_str());
        }
        return ExitFailure;
    }

    const std::vector<std::string> members(options.paths.begin() + 1, options.paths.end());
    if (options.toStdout && members.empty() && isatty(1) != 0) {
        std::fprintf(stderr,
                     "qra: -O would write every file to the terminal: name the MEMBERs, or send "
                     "standard output to a file or a pipe\n");
        return ExitUsage;
    }

    std::string passphrase, error;
    int failureStatus = ExitFailure;
    if (!ObtainPassphrase(options, PassphraseUse::OpenArchive, &passphrase, &error,
                          &failureStatus)) {
        std::fprintf(stderr, "qra: %s\n", error.c_str());
        return failureStatus;
    }
    Cast5Context* key = nullptr;
    const int accepted = CheckPassphrase(passphrase.c_str(), &trailer, &key);
    WipePassphrase(&passphrase);
    if (!accepted) {
        std::fprintf(stderr, "qra: wrong passphrase\n");
        return ExitWrongPassphrase;
    }

    const bool writing = options.command == Command::Extract && !options.toStdout;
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
    const CancelOnSignals cancelOnSignals;
    CreatedItemList created = {};
    // Every write of the run goes through the folders it holds from the start (the user's, and
    // each one it makes or enters below it), never again through a path that a link could
    // redirect meanwhile.
    FileSystem* confined = nullptr;
    if (writing) {
        confined =
            OpenConfinedFileSystem(SystemPath(options.codePage, outputDirectory.c_str()).c_str());
        if (confined == nullptr) {
            std::fprintf(
                stderr, "qra: cannot open the folder '%s': %s\n",
                EscapedForTerminal(SystemPath(options.codePage, outputDirectory.c_str())).c_str(),
                LastSystemReason().c_str());
            ReleaseKeySchedule(key);
            return ExitFailure;
        }
    }
    // list and test see names as extract would, so they refuse what it refuses; they open
    // nothing, so device names are no matter there.
    CodePageDisk codePageDisk;
    const FileSystem* codePageFileSystem = CodePageFileSystem(
        options.codePage, writing ? confined : &PlatformFileSystem, &codePageDisk);
    DiscardedOutput discarded{};
    FileSystem discarding = DiscardingFileSystem;
    discarded.namesBy = codePageFileSystem;
    discarding.context = &discarded;
    if (codePageFileSystem->nameAsSeen != nullptr) discarding.nameAsSeen = NameAsExtractSeesIt;
    if (options.toStdout) {
        discarding.writeFile = WriteToStandardOutput;
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);  // the bytes as they are, no CR added
#endif
    }
    const FileSystem* fileSystem = writing ? codePageFileSystem : &discarding;
    if (writing &&
        !PrepareOutputDirectory(outputDirectory, options.codePage, fileSystem, &created, &error)) {
        std::fprintf(stderr, "qra: %s\n", error.c_str());
        RollBackCreatedItems(&created, fileSystem);
        CloseConfinedFileSystem(confined);
        ReleaseKeySchedule(key);
        return ExitFailure;
    }
    // What an earlier run left here is settled first; this run's steps are journaled from now.
    RunJournal journal;
    if (writing) {
        if (!BeginToolJournal(options, SystemPath(options.codePage, outputDirectory.c_str()),
                              outputDirectory, confined, &codePageDisk, &journal)) {
            RollBackCreatedItems(&created, fileSystem);
            CloseConfinedFileSystem(confined);
            ReleaseKeySchedule(key);
            return ExitFailure;
        }
        AttachRunJournal(&created, &journal);
    }
    RunContext run{};
    run.options = &options;
    run.listing = options.command == Command::List;
    run.outputDirectory = outputDirectory.c_str();
    run.outputPrefixLength = outputDirectory.size();
    run.showProgress = !run.listing && !options.quiet && isatty(2) != 0;
    run.writing = writing;
    run.form = options.longListing    ? ListingForm::Long
               : options.nulSeparated ? ListingForm::Nul
               : options.json         ? ListingForm::Json
                                      : ListingForm::Plain;
    run.askOnTerminal = isatty(0) != 0;
    run.selection = SelectMembers(members);
    run.fileSystem = fileSystem;
    run.created = &created;
    run.meter.startSeconds = SecondsNow();
    if (run.listing && options.longListing) WriteOutput(ListingHeader());
    // The archive named may be a decoder: its mark stands in for a data file that has none.
    Status status = RunExtraction(&trailer, key, &created, archivePath, outputDirectory.c_str(),
                                  HandleToolEvent, &run, fileSystem, archive.c_str());
    ReleaseKeySchedule(key);
    std::fputs(ProgressErase(&run.meter).c_str(), stderr);
    // A member that chose nothing fails the run: what it made goes, as for any failure.
    if (status == 0) {
        for (const std::string& member : UnmatchedMembers(run.selection)) {
            std::fprintf(stderr, "qra: '%s' is not in the archive; nothing was %s\n",
                         EscapedForTerminal(member).c_str(),
                         options.command == Command::Extract ? "extracted"
                         : run.listing                       ? "listed"
                                                             : "tested");
            status = ErrorUserAbort;
        }
    }
    // The summary counts the files on the list, so it is made before the list goes.
    std::string summary;
    if (status == 0 && run.showProgress) {
        const uint64_t bytes =
            writing ? CreatedFileBytes(created, options.codePage) : discarded.total;
        summary = RunSummary(run.files, run.items - run.files - run.kept, bytes,
                             SecondsNow() - run.meter.startSeconds, run.kept);
    }
    SettleCreatedItems(status, &created, fileSystem);
    CloseConfinedFileSystem(confined);
    if (status != 0) {
        if (CancelSignal() != 0) {
            std::fprintf(stderr, "qra: cancelled; what the run wrote is removed\n");
            EndBySignal(CancelSignal());
        }
        OutputComplete();  // says why a listing stopped
        return ExitFailure;
    }
    if (summary.empty() && run.kept != 0 && !options.quiet) {
        summary = "qra: " + std::to_string(run.kept) + " existing file" +
                  (run.kept == 1 ? "" : "s") + " kept\n";
    }
    std::fputs(summary.c_str(), stderr);
    if (run.listing && options.longListing) WriteOutput(ListingFooter(run.totals));
    if (run.listing && options.json) WriteOutput(run.jsonStarted ? "\n]\n" : "[]\n");
    if (options.command == Command::Test) WriteOutput(archive + ": OK\n");
    return OutputComplete() ? ExitSuccess : ExitFailure;
}
