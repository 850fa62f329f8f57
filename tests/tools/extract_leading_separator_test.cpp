// `qra extract` and names that begin with separators: written inside the output folder without
// them, with one note for the whole run, as tar gives it; a name of separators alone is still
// refused with nothing left.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/archive_fixture.h"
#include "tests/support/temp_directory.h"
#include "tests/support/writer_entries.h"
#include "tests/tools/extract_run.h"
#include "tools/qra/commands.h"

namespace {

constexpr char Note[] =
    "qra: removing leading '\\' and '/' from names; the items go inside the output folder\n";

class QraLeadingSeparators : public testing::Test {
   protected:
    // Extracts an archive of entries into a fresh "out"; the status, with stderr in *said.
    int Extract(const std::vector<ArchiveEntry>& entries, std::string* said, bool quiet = false) {
        Options options = PrepareExtract(temp, entries, "leading");
        options.quiet = quiet;
        testing::internal::CaptureStderr();
        const int status = RunExtract(options);
        *said = testing::internal::GetCapturedStderr();
        return status;
    }

    TempDirectory temp;
};

TEST_F(QraLeadingSeparators, AreDroppedWithOneNote) {
    std::string said;
    ASSERT_EQ(
        Extract({TextFileEntry("\\lead.txt", "lead\n"), FolderEntry("/docs"),
                 TextFileEntry("\\\\docs/a.txt", "a\n"), TextFileEntry("plain.txt", "plain\n")},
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
    ASSERT_EQ(Extract({TextFileEntry("\\lead.txt", "lead\n")}, &said, true), ExitSuccess) << said;
    EXPECT_EQ(said, "");
    EXPECT_EQ(ReadFileBytes(temp / "out/lead.txt"), ToBytes("lead\n"));
}

TEST_F(QraLeadingSeparators, NameOfSeparatorsAloneIsRefusedWithNothingLeft) {
    std::string said;
    EXPECT_EQ(Extract({TextFileEntry("first.txt", "first\n"), TextFileEntry("\\/", "")}, &said),
              ExitFailure);
    EXPECT_EQ(said.find(Note), std::string::npos) << said;
    EXPECT_TRUE(ListTree(temp / "out").empty());
}

}  // namespace
