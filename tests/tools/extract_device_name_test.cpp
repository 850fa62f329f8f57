// `qra extract` and a file named after a device: Linux holds it as a file, so it is written as
// it is; on Windows it would open the device, and qra, which has no dialog to ask for another
// name, refuses the archive with nothing left.
#include <gtest/gtest.h>

#include "tests/support/archive_fixture.h"
#include "tests/support/temp_directory.h"
#include "tests/support/writer_entries.h"
#include "tests/tools/extract_run.h"
#include "tools/qra/commands.h"

namespace {

TEST(QraExtract, DeviceNameFollowsTheRuleOfTheSystemItRunsOn) {
    TempDirectory temp;
    const Options options =
        PrepareExtract(temp,
                       {FolderEntry("src"), TextFileEntry("src\\aux.c", "int aux;\n"),
                        TextFileEntry("src\\main.c", "int main;\n")},
                       "device names");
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
