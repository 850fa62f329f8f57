// Writes the seed corpora of the fuzz targets, made with the project's archive writer:
//   make_fuzz_corpus FOLDER   ->  FOLDER/<target>/<seed>
// Every seed is small; together they reach each layout, record kind and setting.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/run_journal.h"
#include "fuzz/fixed_archive_key.h"
#include "fuzz/fuzz_inputs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_directory.h"
#include "writer/archive_writer.h"

namespace {

namespace fs = std::filesystem;

FuzzBytes Text(const std::string& text) { return FuzzBytes(text.begin(), text.end()); }

ArchiveEntry Directory(const std::string& name) {
    ArchiveEntry entry;
    entry.archiveName = name;
    entry.isDirectory = true;
    return entry;
}

ArchiveEntry File(const std::string& name, const FuzzBytes& content) {
    ArchiveEntry entry;
    entry.archiveName = name;
    entry.content = content;
    return entry;
}

FuzzBytes Records(const std::vector<ArchiveEntry>& entries) {
    FuzzBytes payload;
    std::string error;
    if (!BuildPayloadRecords(entries, &payload, &error)) {
        std::fprintf(stderr, "make_fuzz_corpus: %s\n", error.c_str());
        std::exit(1);
    }
    return payload;
}

FuzzBytes Noise(std::size_t size, uint32_t seed) {
    FuzzBytes noise(size);
    for (uint8_t& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
    return noise;
}

void Save(const std::string& folder, const std::string& target, const std::string& seed,
          const FuzzBytes& bytes) {
    fs::create_directories(folder + "/" + target);
    WriteFileBytes(folder + "/" + target + "/" + seed, bytes);
}

// Payloads that reach each kind of record and the names the writer must refuse or survive.
FuzzBytes WithoutLast(FuzzBytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

std::vector<std::pair<std::string, FuzzBytes>> Payloads() {
    return {
        {"tree",
         Records({Directory("docs"), File("docs\\a.txt", Text("hello")), Directory("docs\\sub"),
                  File("docs\\sub\\b.bin", Noise(300, 1)), File("top", {})})},
        {"slashes", Records({Directory("d"), File("d/x", Text("1")), File("d\\.\\y", Text("2"))})},
        {"same-name-twice", Records({File("a", Text("first")), File("a", Text("second"))})},
        {"moved-aside-name", Records({File("a", Text("one")), File("a", Text("two")),
                                      File("~ZEMqra0.tmp", Text("named like a moved file"))})},
        {"file-over-folder", Records({Directory("d"), File("d", Text("x"))})},
        {"hostile", Records({File("ok", Text("ok")), File("..\\sentinel.txt", Text("no"))})},
        {"device", Records({File("nul.txt", Text("no"))})},
        {"long-name", Records({File(std::string(200, 'n'), Text("x"))})},
        {"cut-content", WithoutLast(Records({File("cut", Noise(40, 2))}), 10)},
        {"folder-over-file", Records({File("d", Text("x")), Directory("d")})},
    };
}

void LocationSeeds(const std::string& folder) {
    TempDirectory work;
    const std::string stub = work / "stub.exe";
    WriteFileBytes(stub, Text("MZ fuzz stub"));
    ArchiveOptions options;
    options.passphrase = FuzzPassphrase;
    options.iterationCount = FuzzIterationCount;
    options.salt.assign(FuzzSalt, FuzzSalt + 8);
    const std::vector<ArchiveEntry> entries = {File("a.txt", Text("a"))};
    std::string error;
    if (!WriteSelfContainedArchive(stub, entries, options, work / "self.qra.exe", &error) ||
        !WriteDecoderArchive(stub, entries, options, work / "pair", &error)) {
        std::fprintf(stderr, "make_fuzz_corpus: %s\n", error.c_str());
        std::exit(1);
    }
    const FuzzBytes self = ReadFileBytes(work / "self.qra.exe");
    const FuzzBytes decoder = ReadFileBytes(work / "pair.decoder.qra.exe");
    const FuzzBytes data = ReadFileBytes(work / "pair.qra.exe");
    const std::vector<LocationLayout>& layouts = LocationLayouts();
    for (uint8_t i = 0; i < layouts.size(); ++i) {
        // A decoder's files hold decoders up to the last, which holds the data; a name that is
        // no decoder holds a self-contained archive.
        const LocationLayout& layout = layouts[i];
        const bool decoderStart = layout.start.find("ecoder") != std::string::npos;
        std::vector<FuzzBytes> contents;
        for (std::size_t f = 0; f < layout.files.size(); ++f) {
            const bool last = f + 1 == layout.files.size();
            contents.push_back(!decoderStart ? self : last && f > 0 ? data : decoder);
        }
        Save(folder, "archive_location_fuzzer", "layout-" + std::to_string(i),
             EncodeLocationInput(i, contents));
    }
    Save(folder, "archive_location_fuzzer", "short", EncodeLocationInput(0, {Text("ZEMQRA")}));
}

void WriterSeeds(const std::string& folder) {
    for (const auto& [name, payload] : Payloads()) {
        Save(folder, "payload_writer_fuzzer", name, EncodeWriterInput({}, payload));
    }
    const FuzzBytes tree = Payloads().front().second;
    WriterSettings settings;
    settings.collision = CollisionAnswer::MoveAside;
    Save(folder, "payload_writer_fuzzer", "move-aside",
         EncodeWriterInput(settings, Payloads()[3].second));
    settings.collision = CollisionAnswer::Refuse;
    Save(folder, "payload_writer_fuzzer", "refuse",
         EncodeWriterInput(settings, Payloads()[2].second));
    settings = {};
    settings.cancelAtEvent = 3;
    Save(folder, "payload_writer_fuzzer", "cancel", EncodeWriterInput(settings, tree));
    settings = {};
    settings.failWritesFrom = 100;
    Save(folder, "payload_writer_fuzzer", "disk-full", EncodeWriterInput(settings, tree));
}

void ExtractionSeeds(const std::string& folder) {
    ArchiveOptions options;
    options.passphrase = FuzzPassphrase;
    options.iterationCount = FuzzIterationCount;
    options.salt.assign(FuzzSalt, FuzzSalt + 8);
    const std::vector<std::pair<std::string, FuzzBytes>> payloads = Payloads();
    for (std::size_t i = 0; i < 4; ++i) {
        const FuzzBytes stream = CompressPayload(payloads[i].second, 9);
        FuzzBytes encrypted;
        ArchiveTrailer trailer;
        std::string error;
        EncryptArchiveData(stream, options, &encrypted, &trailer, &error);
        ExtractionSettings settings;
        // Stored blocks are whole; dataLength is the stream's length, inside the last block.
        settings.length = LengthChoice::Shorter;
        settings.amount =
            static_cast<uint8_t>(std::min<std::size_t>(255, encrypted.size() - stream.size()));
        Save(folder, "extraction_fuzzer", "stored-" + payloads[i].first,
             EncodeExtractionInput(settings, encrypted));
        settings = {};
        settings.plain = true;
        Save(folder, "extraction_fuzzer", "plain-" + payloads[i].first,
             EncodeExtractionInput(settings, stream));
    }
    ExtractionSettings settings;
    settings.plain = true;
    settings.length = LengthChoice::BeyondFourGiB;
    Save(folder, "extraction_fuzzer", "beyond-4gib",
         EncodeExtractionInput(settings, CompressPayload(payloads[0].second, 1)));
    settings = {};
    settings.plain = true;
    settings.cancelAtEvent = 2;
    Save(folder, "extraction_fuzzer", "cancel",
         EncodeExtractionInput(settings, CompressPayload(payloads[0].second, 0)));
}

void ConversionSeeds(const std::string& folder) {
    struct Seed {
        const char* name;
        ConversionSettings settings;
        std::vector<uint16_t> units;
    };
    const std::vector<Seed> seeds = {
        {"ascii", {false, false, false, false, 4, 3}, {0x61, 0x62, 0x63}},
        {"ascii-no-room", {false, false, false, false, 3, 3}, {0x61, 0x62, 0x63}},
        {"two-bytes-cut", {false, false, false, false, 2, 2}, {0x61, 0xE9}},
        {"euro", {false, false, false, true, 8, 0xFFFFFFFF}, {0x20AC}},
        {"pair", {false, false, false, false, 16, 2}, {0xD83D, 0xDE00}},
        {"reversed-pair", {false, false, false, false, 16, 2}, {0xDE00, 0xD83D}},
        {"lone-surrogate", {false, false, false, false, 16, 2}, {0xD800, 0x61}},
        {"length-only", {true, false, false, true, 0, 0xFFFFFFFF}, {0x61, 0x7FF, 0xD800, 0xFFFF}},
        {"empty", {false, false, false, true, 0, 5}, {}},
        {"no-source", {false, true, false, false, 1, 0}, {}},
    };
    for (const Seed& seed : seeds) {
        Save(folder, "utf16_to_utf8_fuzzer", seed.name,
             EncodeConversionInput(seed.settings, seed.units));
    }
}

// Steps of the secure field's model: an operation byte (0 clear, 1 fetch, 2 Backspace, else a
// character with its 16-bit unit).
void SecureFieldSeeds(const std::string& folder) {
    auto character = [](uint16_t unit) {
        return FuzzBytes{3, static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)};
    };
    auto steps = [&](uint8_t settings, const std::vector<FuzzBytes>& parts) {
        FuzzBytes bytes = {settings};
        for (const FuzzBytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
        return bytes;
    };
    const FuzzBytes fetch = {1 + 8 * 3}, clear = {0}, backspace = {2};
    Save(folder, "secure_edit_text_fuzzer", "typed-and-fetched",
         steps(0, {character('p'), character(0xE9), character(0x20AC), fetch, backspace, fetch}));
    Save(folder, "secure_edit_text_fuzzer", "pair-then-clear",
         steps(0, {character(0xD83D), character(0xDE00), fetch, clear, character('x'), fetch}));
    Save(folder, "secure_edit_text_fuzzer", "refused",
         steps(0, {character(0x03), character(0x16), character(0x0D), character(0x7F), fetch}));
    Save(folder, "secure_edit_text_fuzzer", "code-page-bytes",
         steps(1, {character(0xE9), character(0x81), character(0x80), fetch}));
    std::vector<FuzzBytes> full(260, character('a'));
    full.push_back(fetch);
    Save(folder, "secure_edit_text_fuzzer", "full", steps(0, full));
}

}  // namespace

// Texts of the Windows layer: code page, spare room, then the proposal, the typed path and an
// output folder, split at zero bytes.
void PathTextSeeds(const std::string& folder) {
    struct Seed {
        const char* name;
        uint8_t codePage;  // 0 single-byte, 1 932, 2 949
        uint8_t room;
        std::string proposal, typed, outputFolder;
    };
    const std::string longName(200, 'n');
    const Seed seeds[] = {
        {"extension", 0, 20, "C:\\out\\report.txt", "C:\\out\\summary", "C:\\out"},
        {"folder-dot", 0, 20, "C:\\out\\john.doe\\README", "C:\\out\\john.doe\\README-new",
         "C:\\out\\"},
        {"no-room", 0, 3, "C:\\a.b\\x." + longName, "C:\\a.b\\typed-name", "C:\\out"},
        {"shift-jis", 1, 8, "C:\\\x83\x5C\\x.\x83\x5Cy", "C:\\\x83\x5C\\\x94\x5C", "C:\\\x83\x5C"},
        {"lone-lead", 2, 4, "C:\\d\\a.txt\x81", "C:\\d\\b\x81", "C:\\d\x81"},
    };
    for (const Seed& seed : seeds) {
        const std::string text = std::string(1, static_cast<char>(seed.codePage)) +
                                 static_cast<char>(seed.room) + seed.proposal + '\0' + seed.typed +
                                 '\0' + seed.outputFolder;
        Save(folder, "path_text_fuzzer", seed.name, Text(text));
    }
}

// Journals as the run writes them (its records after the header; the first byte 0 asks the
// target for the header), naming the files the target puts in its output folder.
void JournalSeeds(const std::string& folder) {
    struct Step {
        JournalRecordKind kind;
        const char* name;
        const char* copy;
    };
    const struct {
        const char* seed;
        std::vector<Step> steps;
    } seeds[] = {
        {"rolled-back",
         {{RecordFolder, "d", nullptr},
          {RecordFile, "d/b.txt", nullptr},
          {RecordAside, "a.txt", "~ZEMqra0.tmp"},
          {RecordHidden, nullptr, nullptr},
          {RecordFile, "a.txt", nullptr}}},
        {"succeeded",
         {{RecordAside, "a.txt", "~ZEMqra0.tmp"},
          {RecordFile, "a.txt", nullptr},
          {RecordSucceeded, nullptr, nullptr}}},
        {"not-made-and-ended",
         {{RecordFile, "d/b.txt", nullptr},
          {RecordNotMade, nullptr, nullptr},
          {RecordEnded, nullptr, nullptr}}},
    };
    for (const auto& seed : seeds) {
        const TempDirectory temp;
        const std::string out = temp.path();
        RunJournal journal;
        uint32_t codePage = 0;
        BeginRunJournal(&journal, &PlatformFileSystem, out.c_str(), 0, &codePage);
        for (const Step& step : seed.steps) {
            if (step.name == nullptr) {
                JournalMark(&journal, step.kind);
            } else {
                JournalStep(&journal, step.kind, (out + step.name).c_str(),
                            step.copy != nullptr ? (out + step.copy).c_str() : nullptr);
            }
        }
        PlatformFileSystem.closeJournal(&PlatformFileSystem, journal.file, false);
        FuzzBytes bytes = ReadFileBytes(out + JournalFileName);
        bytes.erase(bytes.begin(), bytes.begin() + 16);
        bytes.insert(bytes.begin(), 0);
        Save(folder, "journal_repair_fuzzer", seed.seed, bytes);
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    LocationSeeds(folder);
    WriterSeeds(folder);
    ExtractionSeeds(folder);
    ConversionSeeds(folder);
    SecureFieldSeeds(folder);
    PathTextSeeds(folder);
    JournalSeeds(folder);
    return 0;
}
