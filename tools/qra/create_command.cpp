#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tools/qra/commands.h"
#include "tools/qra/input_tree.h"
#include "tools/qra/passphrase_input.h"
#include "tools/qra/passphrase_source.h"
#include "writer/archive_writer.h"

#ifndef QRA_DEFAULT_STUB
#define QRA_DEFAULT_STUB ""
#endif

namespace {

constexpr char DecoderSuffix[] = ".decoder.qra.exe";
constexpr char DataSuffix[] = ".qra.exe";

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
    std::string stub = options.stub.empty() ? QRA_DEFAULT_STUB : options.stub;
    if (stub.empty() || !std::ifstream(stub).good()) {
        return Fail("no stub program '" + stub +
                    "': build the Windows program (scripts/build.sh program) or give --stub EXE");
    }
    std::string stem = options.output;
    if (options.decoder) {
        // -o NAME, NAME.qra.exe or NAME.decoder.qra.exe all name the pair NAME.*
        if (EndsWith(stem, DecoderSuffix)) {
            stem.resize(stem.size() - (sizeof DecoderSuffix - 1));
        } else if (EndsWith(stem, DataSuffix)) {
            stem.resize(stem.size() - (sizeof DataSuffix - 1));
        }
    }

    // Every name is checked before anything is written.
    std::vector<ArchiveEntry> entries;
    std::string error;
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
    if (!ObtainPassphrase(options, true, true, &archive.passphrase, &error)) return Fail(error);
    const bool written =
        options.decoder ? WriteDecoderArchive(stub, entries, archive, stem, &error)
                        : WriteSelfContainedArchive(stub, entries, archive, options.output, &error);
    WipePassphrase(&archive.passphrase);
    if (!written) return Fail(error);
    if (options.decoder) {
        std::fprintf(stderr, "qra: wrote %s%s and %s%s\n", stem.c_str(), DecoderSuffix,
                     stem.c_str(), DataSuffix);
    }
    return ExitSuccess;
}
