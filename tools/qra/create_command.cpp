#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#endif

#include "core/archive_names.h"
#include "tools/qra/cancel_signals.h"
#include "tools/qra/commands.h"
#include "tools/qra/input_tree.h"
#include "tools/qra/install_paths.h"
#include "tools/qra/passphrase_input.h"
#include "tools/qra/passphrase_source.h"
#include "tools/qra/progress_meter.h"
#include "tools/qra/stub_check.h"
#include "tools/qra/terminal_text.h"
#include "tools/qra/usable_processors.h"
#include "writer/archive_writer.h"
#include "writer/output_file.h"

#ifndef QRA_STUB_FROM_EXECUTABLE
#define QRA_STUB_FROM_EXECUTABLE "."
#endif

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Holds back the signals that end a run, for as long as it lives: one that comes meanwhile is
// delivered when it goes.
class HeldSignals {
   public:
#ifdef _WIN32
    HeldSignals() = default;
#else
    HeldSignals() {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &saved_);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

   private:
    sigset_t saved_;
#endif
};

double SecondsNow() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "qra: %s\n", message.c_str());
    return ExitFailure;
}

}  // namespace

int RunCreate(const Options& options) {
    const bool toStandardOutput = options.output == StandardOutputName;
    if (toStandardOutput && isatty(1)) {
        std::fprintf(stderr,
                     "qra: an archive is not written to a terminal: redirect standard output "
                     "or give -o FILE\n");
        return ExitUsage;
    }
    std::string stub = options.stub, error;
    if (stub.empty()) {
        const std::string self = OwnExecutablePath();
        const std::vector<std::string> candidates =
            DefaultStubCandidates(self, QRA_STUB_FROM_EXECUTABLE, BuildTreeStubFolder(self));
        if (!FindDefaultStub(candidates, &stub, &error)) return Fail(error);
    } else if (!CheckStubProgram(stub, &error)) {
        return Fail(error);
    }
    std::string stem = options.output;
    if (options.decoder) {
        // -o NAME, NAME.qra.exe or NAME.decoder.qra.exe all name the pair NAME.*
        if (EndsWith(stem, DecoderSuffix)) {
            stem.resize(stem.size() - (sizeof DecoderSuffix - 1));
        } else if (EndsWith(stem, DataFileSuffix)) {
            stem.resize(stem.size() - (sizeof DataFileSuffix - 1));
        }
    }

    // Every entry is checked before anything is written, and every refusal named.
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> problems, warnings;
    const bool storable =
        CollectEntries(options.paths, options.codePage, &entries, &problems, &warnings);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "qra: warning: %s\n", EscapedForTerminal(warning).c_str());
    }
    for (const std::string& problem : problems) {
        std::fprintf(stderr, options.skipUnstorable ? "qra: skipped %s\n" : "qra: %s\n",
                     EscapedForTerminal(problem).c_str());
    }
    if (!storable && !options.skipUnstorable) {
        std::fprintf(stderr,
                     "qra: %zu %s cannot be stored; nothing is written (--skip-unstorable "
                     "archives the rest)\n",
                     problems.size(), problems.size() == 1 ? "entry" : "entries");
        return ExitFailure;
    }
    if (entries.empty()) return Fail("nothing is left to archive");

    ArchiveOptions archive;
    archive.iterationCount = static_cast<uint16_t>(options.iterations);
    archive.compressionLevel = options.level;
    int failureStatus = ExitFailure;
    if (!ObtainPassphrase(options, PassphraseUse::NewArchive, &archive.passphrase, &error,
                          &failureStatus)) {
        std::fprintf(stderr, "qra: %s\n", error.c_str());
        return failureStatus;
    }
    archive.threads = options.jobs != 0 ? options.jobs : UsableProcessors();
    // On a terminal: a progress line over the files' bytes, and a summary after success.
    const bool showProgress = !options.quiet && isatty(2) != 0;
    uint64_t files = 0, bytes = 0;
    for (const ArchiveEntry& entry : entries) {
        if (entry.isDirectory) continue;
        ++files;
        std::error_code ignored;
        const auto size = std::filesystem::file_size(entry.sourcePath, ignored);
        if (!ignored) bytes += size;
    }
    ProgressMeter meter;
    meter.startSeconds = SecondsNow();
    if (showProgress) {
        archive.progress = [&meter, bytes](uint64_t done) {
            std::fputs(ProgressRedraw(&meter, done, bytes, SecondsNow()).c_str(), stderr);
        };
    }
    bool written = false;
    uint64_t archiveBytes = 0;
    // Each file is written under a fresh temporary name beside it, made by exclusive creation,
    // and renamed when whole; a signal removes the temporary files.
    OutputFile outputs[2];
    const std::size_t count = options.decoder ? 2 : 1;
    const std::string names[2] = {options.decoder ? stem + DataFileSuffix : options.output,
                                  stem + DecoderSuffix};
    try {
        // A signal between making a temporary file and knowing its name waits for the handler.
        std::unique_ptr<HeldSignals> held(new HeldSignals);
        std::size_t opened = 0;
        while (opened < count && OpenOutputFile(names[opened], &outputs[opened], &error)) {
            ++opened;
        }
        if (opened == count) {
            std::vector<std::string> temporaries;
            for (std::size_t i = 0; i < count; ++i) {
                if (!outputs[i].temporaryPath.empty()) {
                    temporaries.push_back(outputs[i].temporaryPath);
                }
            }
            const RemoveOnSignals removeOnSignals(
                temporaries, toStandardOutput
                                 ? "qra: cancelled; the archive on standard output is cut short\n"
                                 : "qra: cancelled; no archive is written\n");
            held.reset();
            written =
                options.decoder
                    ? StreamDecoderArchive(stub, entries, archive, &outputs[0], &outputs[1], &error)
                    : StreamSelfContainedArchive(stub, entries, archive, &outputs[0], &error) &&
                          CommitOutputFile(&outputs[0], &error);
        }
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        written = false;
    }
    for (const OutputFile& output : outputs) archiveBytes += output.written;
    for (OutputFile& output : outputs) DiscardOutputFile(&output);
    std::fputs(ProgressErase(&meter).c_str(), stderr);
    WipePassphrase(&archive.passphrase);
    if (!written) return Fail(error);
    if (!storable) {
        std::fprintf(stderr, "qra: %zu %s left out of the archive\n", problems.size(),
                     problems.size() == 1 ? "entry" : "entries");
    }
    if (showProgress) {
        std::string summary =
            RunSummary(files, entries.size() - files, bytes, SecondsNow() - meter.startSeconds);
        summary.insert(summary.size() - 1, ", archive " + ByteCount(archiveBytes));
        std::fputs(summary.c_str(), stderr);
    }
    if (options.decoder && !options.quiet) {
        std::fprintf(stderr, "qra: wrote %s%s and %s%s\n", stem.c_str(), DecoderSuffix,
                     stem.c_str(), DataFileSuffix);
    }
    return storable ? ExitSuccess : ExitFailure;
}
