#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

#include "core/archive_names.h"
#include "tools/qra/cancel_signals.h"
#include "tools/qra/commands.h"
#include "tools/qra/input_tree.h"
#include "tools/qra/install_paths.h"
#include "tools/qra/passphrase_input.h"
#include "tools/qra/passphrase_source.h"
#include "tools/qra/usable_processors.h"
#include "writer/archive_writer.h"
#include "writer/output_file.h"

#ifndef QRA_DEFAULT_STUB
#define QRA_DEFAULT_STUB ""
#endif
#ifndef QRA_STUB_FROM_EXECUTABLE
#define QRA_STUB_FROM_EXECUTABLE "."
#endif

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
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
        const std::vector<std::string> candidates =
            DefaultStubCandidates(OwnExecutablePath(), QRA_STUB_FROM_EXECUTABLE, QRA_DEFAULT_STUB);
        if (!FindDefaultStub(candidates, &stub, &error)) return Fail(error);
    } else {
        // Checked before it is opened: a FIFO would block the run.
        std::error_code failure;
        if (!std::filesystem::is_regular_file(stub, failure) || !std::ifstream(stub).good()) {
            return Fail("cannot read the stub program '" + stub + "' (not a readable file)");
        }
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

    // Every name is checked before anything is written.
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> warnings;
    if (!CollectEntries(options.paths, options.codePage, &entries, &error, &warnings)) {
        return Fail(error);
    }
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "qra: warning: %s\n", warning.c_str());
    }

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
    bool written = false;
    // Each file is written under a fresh temporary name beside it, made by exclusive creation,
    // and renamed when whole; a signal removes the temporary files.
    OutputFile outputs[2];
    const std::size_t count = options.decoder ? 2 : 1;
    const std::string names[2] = {options.decoder ? stem + DataFileSuffix : options.output,
                                  stem + DecoderSuffix};
    try {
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
            const RemoveOnSignals removeOnSignals(temporaries);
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
    for (OutputFile& output : outputs) DiscardOutputFile(&output);
    WipePassphrase(&archive.passphrase);
    if (!written) return Fail(error);
    if (options.decoder && !options.quiet) {
        std::fprintf(stderr, "qra: wrote %s%s and %s%s\n", stem.c_str(), DecoderSuffix,
                     stem.c_str(), DataFileSuffix);
    }
    return ExitSuccess;
}
