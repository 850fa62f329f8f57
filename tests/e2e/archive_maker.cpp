/*
 * Makes archives for the end-to-end tests and damages them on request. CreateArchive runs the
 * create command on files from disk, while CreateArchiveOfEntries hands ready-made entries
 * straight to the archive writer. Both record a failed expectation and return an empty result when
 * writing fails, so callers need to check before using the paths. DamageArchiveData works on a
 * finished file, finding the data through the trailer at its end.
 */
#include "tests/e2e/archive_maker.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "core/archive_names.h"
#include "tests/e2e/disk_tree.h"
#include "tools/qra/commands.h"
#include "tools/qra/options.h"
#include "tools/qra/text_encoding.h"

// The literal is split because a hex escape takes in every hex digit that follows: the "e" would
// otherwise become part of \x9F.
const char SamplePassphrase[] =
    "Gr\xC3\xBC\xC3\x9F"
    "e aus Z\xC3\xBCrich, 42!";
// The same text in UTF-16; the two must change together.
const char16_t SamplePassphraseUnits[] = u"Grüße aus Zürich, 42!";

namespace {

constexpr unsigned ArchiveIterations = 1000;
constexpr std::size_t TrailerBytes = 44;

}  // namespace

ArchiveFiles CreateArchive(const ArchivePlan& plan) {
    const std::string passphraseFile = plan.outputStem + ".passphrase";
    WriteText(passphraseFile, plan.passphrase + "\n");
    Options options;
    options.command = Command::Create;
    options.stub = plan.stub;
    options.decoder = plan.layout == Layout::Decoder;
    options.output = plan.outputStem + (options.decoder ? "" : DataFileSuffix);
    options.iterations = ArchiveIterations;
    options.level = plan.level;
    options.passphraseFile = passphraseFile;
    options.paths = plan.paths;
    const int status = RunCreate(options);
    // Deleted before the status is looked at, so the file goes away after a failed run too.
    DeleteFileA(passphraseFile.c_str());
    EXPECT_EQ(status, ExitSuccess) << "qra create " << plan.outputStem;
    if (status != ExitSuccess) return {};
    if (options.decoder) return {plan.outputStem + DecoderSuffix, plan.outputStem + DataFileSuffix};
    return {options.output, ""};
}

ArchiveFiles CreateArchiveOfEntries(const std::string& stub,
                                    const std::vector<ArchiveEntry>& entries,
                                    const std::string& outputStem) {
    ArchiveOptions options;
    options.iterationCount = ArchiveIterations;
    std::size_t units = 0;
    EXPECT_TRUE(PassphraseBytesFromUtf8(SamplePassphrase, &options.passphrase, &units));
    const std::string executable = outputStem + DataFileSuffix;
    std::string error;
    const bool written = WriteSelfContainedArchive(stub, entries, options, executable, &error);
    EXPECT_TRUE(written) << executable << ": " << error;
    if (!written) return {};
    return {executable, ""};
}

void DamageArchiveData(const std::string& archiveFile, double fraction) {
    std::vector<uint8_t> bytes = ReadFileBytes(archiveFile);
    ASSERT_GE(bytes.size(), TrailerBytes);
    const uint8_t* trailer = bytes.data() + bytes.size() - TrailerBytes;
    uint32_t dataOffset = 0;
    uint64_t dataLength = 0;
    // Both fields are little-endian, so the loops start at the highest byte: 00 10 00 00 reads as
    // 0x1000.
    for (int i = 3; i >= 0; --i) dataOffset = dataOffset << 8 | trailer[6 + i];
    for (int i = 7; i >= 0; --i) dataLength = dataLength << 8 | trailer[10 + i];
    ASSERT_GT(dataOffset, 0u);
    // Keeps the subtraction below above zero and leaves room for the 16 bytes to invert.
    ASSERT_GT(dataLength, 16u);
    // The encrypted stream is as long as the data it holds; its padding carries nothing.
    const auto at = static_cast<std::size_t>(static_cast<double>(dataLength - 16) * fraction);
    // With a length of 1016 and a fraction of 0.5, bytes 500 to 515 of the data are inverted.
    // Fractions from 0 to 1 stay inside the data.
    for (std::size_t i = 0; i < 16; ++i) bytes[dataOffset + at + i] ^= 0xFF;
    WriteBytes(archiveFile, bytes);
}
