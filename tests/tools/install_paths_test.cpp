#include "tools/qra/install_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/stub_image.h"
#include "tests/support/temp_directory.h"

namespace fs = std::filesystem;

namespace {

TEST(QraInstallPaths, TheInstalledStubComesBeforeTheBuildTree) {
    const std::vector<std::string> candidates =
        DefaultStubCandidates("/opt/z/bin/qra", "../share/zemqra", "../../../program/shell");
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(fs::path(candidates[0]), fs::path("/opt/z/share/zemqra/ZEMqra.exe"));
    EXPECT_EQ(fs::path(candidates[1]), fs::path("/program/shell/ZEMqra.exe"));
}

TEST(QraInstallPaths, WithoutItsOwnPathNothingIsLookedAt) {
    EXPECT_TRUE(DefaultStubCandidates("", "../share/zemqra", "../../program/shell").empty());
    EXPECT_EQ(DefaultStubCandidates("/opt/z/bin/qra", "../share/zemqra", "").size(), 1u);
}

TEST(QraInstallPaths, OnlyABuildTreeNamesItsStubFolder) {
    TempDirectory folder;
    fs::create_directories(folder / "build/native/tools/qra");
    const std::string built = folder / "build/native/tools/qra/qra";
    WriteFileBytes(built, {'q'});
    EXPECT_EQ(BuildTreeStubFolder(built), "");
    WriteFileBytes(folder / "build/native/tools/qra/build-tree-stub-folder",
                   {'.', '.', '/', 'p', '\n'});
    EXPECT_EQ(BuildTreeStubFolder(built), "../p");
    EXPECT_EQ(BuildTreeStubFolder(""), "");
}

TEST(QraInstallPaths, TheFirstThatIsThereIsTakenWhenItIsTheProgram) {
    TempDirectory folder;
    const std::string missing = folder / "missing/ZEMqra.exe";
    const std::string installed = folder / "installed.exe";
    const std::string built = folder / "built.exe";
    WriteFileBytes(installed, StubImage());
    WriteFileBytes(built, StubImage());

    std::string stub, error;
    ASSERT_TRUE(FindDefaultStub({missing, installed, built}, &stub, &error)) << error;
    EXPECT_EQ(stub, installed);
    ASSERT_TRUE(FindDefaultStub({missing, built}, &stub, &error)) << error;
    EXPECT_EQ(stub, built);
}

// One that is there but is no program of this project stops the search: it is reported, and
// no later place is taken in its stead.
TEST(QraInstallPaths, APlaceHoldingSomethingElseIsReported) {
    TempDirectory folder;
    const std::string notProgram = folder / "share/ZEMqra.exe";
    const std::string aFolder = folder / "folder/ZEMqra.exe";
    const std::string built = folder / "built.exe";
    fs::create_directories(folder / "share");
    fs::create_directories(aFolder);
    WriteFileBytes(notProgram, {'M', 'Z'});
    WriteFileBytes(built, StubImage());
    for (const std::string& first : {notProgram, aFolder}) {
        std::string stub, error;
        EXPECT_FALSE(FindDefaultStub({first, built}, &stub, &error)) << first;
        EXPECT_NE(error.find(first), std::string::npos) << error;
        EXPECT_EQ(stub, "");
    }
}

TEST(QraInstallPaths, FindingNoneSaysWhereItLooked) {
    TempDirectory folder;
    const std::string first = folder / "share/zemqra/ZEMqra.exe";
    const std::string second = folder / "build/ZEMqra.exe";
    std::string stub, error;
    EXPECT_FALSE(FindDefaultStub({first, second}, &stub, &error));
    EXPECT_NE(error.find(first), std::string::npos) << error;
    EXPECT_NE(error.find(second), std::string::npos) << error;
    EXPECT_NE(error.find("--stub"), std::string::npos) << error;
}

TEST(QraInstallPaths, TheRunningExecutableKnowsItsPath) {
    const std::string self = OwnExecutablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(fs::is_regular_file(self)) << self;
}

}  // namespace
