// `qra extract` and a file named after a device: Linux holds it as a file, so it is written as
// it is; on Windows it would open the device, and qra, which has no dialog to ask for another
// name, refuses the archive with nothing left.
#include <gtest/gtest.h>

#include "tests/support/archive_fixture.h"
#include "tests/support/temp_directory.h"
#include "tools/qra/commands.h"
#include "tools/qra/options.h"
#include "tools/qra/text_encoding.h"
#include "writer/archive_writer.h"

namespace {

ArchiveEntry Entry(const std::string& name, const std::string& text, bool isDirectory = false) {
    ArchiveEntry entry;
    entry.archiveName = name;
    entry.isDirectory = isDirectory;
    entry.content.assign(text.begin(), text.end());
    return entry;
}

TEST(QraExtract, DeviceNameFollowsTheRuleOfTheSystemItRunsOn) {
    TempDirectory temp;
    WriteFileBytes(temp / "stub.exe", ToBytes("MZ stub"));
    WriteFileBytes(temp / "pass", ToBytes("device names\n"));
    ArchiveOptions archive;
    archive.iterationCount = 10;
    std::size_t units = 0;
    ASSERT_TRUE(PassphraseBytesFromUtf8("device names", &archive.passphrase, &units));
    const std::vector<ArchiveEntry> entries = {Entry("src", "", true),
                                               Entry("src\\aux.c", "int aux;\n"),
                                               Entry("src\\main.c", "int main;\n")};
    std::string error;
    ASSERT_TRUE(WriteSelfContainedArchive(temp / "stub.exe", entries, archive,
                                          temp / "devices.qra.exe", &error))
        << error;

    Options options;
    options.command = Command::Extract;
    options.directory = temp / "out";
    options.passphraseFile = temp / "pass";
    options.paths = {temp / "devices.qra.exe"};
    MakeDirectory(temp / "out");
#ifdef _WIN32
    EXPECT_EQ(RunExtract(options), ExitFailure);
    EXPECT_TRUE(ListTree(temp / "out").empty());
#else
    ASSERT_EQ(RunExtract(options), ExitSuccess);
    EXPECT_EQ(ReadFileBytes(temp / "out/src/aux.c"), ToBytes("int aux;\n"));
    EXPECT_EQ(ReadFileBytes(temp / "out/src/main.c"), ToBytes("int main;\n"));
#endif
}

}  // namespace
