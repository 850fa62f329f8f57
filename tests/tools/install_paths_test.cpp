#include "tools/qra/install_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_directory.h"

namespace fs = std::filesystem;

namespace {

TEST(QraInstallPaths, TheInstalledStubComesBeforeTheBuildTree) {
    const std::vector<std::string> candidates =
        DefaultStubCandidates("/opt/z/bin/qra", "../share/zemqra", "/src/build/ZEMqra.exe");
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(fs::path(candidates[0]), fs::path("/opt/z/share/zemqra/ZEMqra.exe"));
    EXPECT_EQ(fs::path(candidates[1]), fs::path("/src/build/ZEMqra.exe"));
}

TEST(QraInstallPaths, WithoutItsOwnPathOnlyTheBuildTreeIsLookedAt) {
    EXPECT_EQ(DefaultStubCandidates("", "../share/zemqra", "/b/ZEMqra.exe"),
              std::vector<std::string>{"/b/ZEMqra.exe"});
    EXPECT_TRUE(DefaultStubCandidates("", "../share/zemqra", "").empty());
}

TEST(QraInstallPaths, TheFirstRegularFileIsTaken) {
    TempDirectory folder;
    const std::string missing = folder / "missing/ZEMqra.exe";
    const std::string installed = folder / "installed.exe";
    const std::string built = folder / "built.exe";
    const std::string aFolder = folder / "ZEMqra.exe";
    WriteFileBytes(installed, {'M', 'Z'});
    WriteFileBytes(built, {'M', 'Z'});
    fs::create_directory(aFolder);

    std::string stub, error;
    ASSERT_TRUE(FindDefaultStub({missing, aFolder, installed, built}, &stub, &error));
    EXPECT_EQ(stub, installed);
    ASSERT_TRUE(FindDefaultStub({missing, built}, &stub, &error));
    EXPECT_EQ(stub, built);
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
