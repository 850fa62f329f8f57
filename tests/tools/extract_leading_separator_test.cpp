// `qra extract` and names that begin with separators: written inside the output folder without
// them, with one note for the whole run, as tar gives it; a name of separators alone is still
// refused with nothing left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/archive_fixture.h"
#include "tests/support/temp_directory.h"
#include "tools/qra/commands.h"
#include "tools/qra/options.h"
#include "tools/qra/text_encoding.h"
#include "writer/archive_writer.h"

namespace {

constexpr char Note[] =
    "qra: removing leading '\\' and '/' from names; the items go inside the output folder\n";

ArchiveEntry Entry(const std::string& name, const std::string& text, bool isDirectory = false) {
    ArchiveEntry entry;
    entry.archiveName = name;
    entry.isDirectory = isDirectory;
    entry.content.assign(text.begin(), text.end());
    return entry;
}

class QraLeadingSeparators : public testing::Test {
   protected:
    // Extracts an archive of entries into a fresh "out"; the status, with stderr in *said.
    int Extract(const std::vector<ArchiveEntry>& entries, std::string* said, bool quiet = false) {
        WriteFileBytes(temp / "stub.exe", ToBytes("MZ stub"));
        WriteFileBytes(temp / "pass", ToBytes("leading\n"));
        // Readable by the owner alone: no warning about it among the notes.
        std::filesystem::permissions(temp / "pass", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
        ArchiveOptions archive;
        archive.iterationCount = 10;
        std::size_t units = 0;
        EXPECT_TRUE(PassphraseBytesFromUtf8("leading", &archive.passphrase, &units));
        std::string error;
        EXPECT_TRUE(WriteSelfContainedArchive(temp / "stub.exe", entries, archive,
                                              temp / "rooted.qra.exe", &error))
            << error;
        Options options;
        options.command = Command::Extract;
        options.directory = temp / "out";
        options.passphraseFile = temp / "pass";
        options.quiet = quiet;
        options.paths = {temp / "rooted.qra.exe"};
        MakeDirectory(temp / "out");
        testing::internal::CaptureStderr();
        const int status = RunExtract(options);
        *said = testing::internal::GetCapturedStderr();
        return status;
    }

    TempDirectory temp;
};

TEST_F(QraLeadingSeparators, AreDroppedWithOneNote) {
    std::string said;
    ASSERT_EQ(Extract({Entry("\\lead.txt", "lead\n"), Entry("/docs", "", true),
                       Entry("\\\\docs/a.txt", "a\n"), Entry("plain.txt", "plain\n")},
                      &said),
              ExitSuccess)
        << said;
    EXPECT_EQ(said, Note);
    EXPECT_EQ(ReadFileBytes(temp / "out/lead.txt"), ToBytes("lead\n"));
    EXPECT_EQ(ReadFileBytes(temp / "out/docs/a.txt"), ToBytes("a\n"));
    EXPECT_EQ(ReadFileBytes(temp / "out/plain.txt"), ToBytes("plain\n"));
}

TEST_F(QraLeadingSeparators, QuietGivesNoNote) {
    std::string said;
    ASSERT_EQ(Extract({Entry("\\lead.txt", "lead\n")}, &said, true), ExitSuccess) << said;
    EXPECT_EQ(said, "");
    EXPECT_EQ(ReadFileBytes(temp / "out/lead.txt"), ToBytes("lead\n"));
}

TEST_F(QraLeadingSeparators, NameOfSeparatorsAloneIsRefusedWithNothingLeft) {
    std::string said;
    EXPECT_EQ(Extract({Entry("first.txt", "first\n"), Entry("\\/", "")}, &said), ExitFailure);
    EXPECT_EQ(said.find(Note), std::string::npos) << said;
    EXPECT_TRUE(ListTree(temp / "out").empty());
}

}  // namespace
