#include "core/output_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// --- splitting a path into its root and levels ---

struct SplitCase {
    const char* path;
    const char* root;
    std::vector<std::string> levels;
};

std::vector<std::string> LevelsOf(const char* path, const FolderLevels& levels) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < levels.count; ++i) texts.emplace_back(path, levels.ends[i]);
    return texts;
}

TEST(FolderLevels, SplitsRootAndLevels) {
    const SplitCase cases[] = {
        {"C:\\out\\new\\", "C:\\", {"C:\\out", "C:\\out\\new"}},
        {"C:\\out\\\\new", "C:\\", {"C:\\out", "C:\\out\\\\new"}},
        {"C:\\", "C:\\", {}},
        {"C:", "C:", {}},
        {"D:/a/b/", "D:/", {"D:/a", "D:/a/b"}},
        {"\\\\server\\share\\a\\b",
         "\\\\server\\share\\",
         {"\\\\server\\share\\a", "\\\\server\\share\\a\\b"}},
        {"\\top\\x", "\\", {"\\top", "\\top\\x"}},
        {"/tmp//run/", "/", {"/tmp", "/tmp//run"}},
        {"relative\\sub", "", {"relative", "relative\\sub"}},
        {"", "", {}},
    };
    for (const SplitCase& c : cases) {
        FolderLevels levels;
        ASSERT_TRUE(SplitFolderLevels(c.path, &levels)) << c.path;
        EXPECT_EQ(std::string(c.path, levels.rootLength), c.root) << c.path;
        EXPECT_EQ(LevelsOf(c.path, levels), c.levels) << c.path;
    }
}

// Shift-JIS: lead bytes 0x81-0x9F and 0xE0-0xFC; a second byte may be 0x5C ('\\') or 0x7C.
std::size_t ShiftJisLength(const char* at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return lead && at[1] != '\0' ? 2 : 1;
}

TEST(FolderLevels, ADoubleByteCharacterEndingInABackslashByteIsNoSeparator) {
    // "C:\out\" and U+8868 (0x95 0x5C) and U+793A (0x8E 0xA6), then a level named by 0x83 0x7C.
    const char path[] = "C:\\out\\\x95\x5C\x8E\xA6\\\x83\x7C";
    FolderLevels levels;
    ASSERT_TRUE(SplitFolderLevels(path, &levels, ShiftJisLength));
    EXPECT_EQ(
        LevelsOf(path, levels),
        (std::vector<std::string>{"C:\\out", "C:\\out\\\x95\x5C\x8E\xA6", std::string(path)}));
    // Read byte by byte, the first character's second byte would end a level.
    ASSERT_TRUE(SplitFolderLevels(path, &levels));
    EXPECT_EQ(levels.count, 4u);
}

TEST(FolderLevels, RefusesMoreLevelsThanAPathCanHold) {
    std::string path = "C:";
    for (std::size_t i = 0; i < MaxFolderLevels; ++i) path += "\\a";
    FolderLevels levels;
    EXPECT_TRUE(SplitFolderLevels(path.c_str(), &levels));
    EXPECT_EQ(levels.count, MaxFolderLevels);
    path += "\\a";
    EXPECT_FALSE(SplitFolderLevels(path.c_str(), &levels));
}

// --- can a folder be made: a disk of a few folders and files ---

std::set<std::string> diskFolders;
std::set<std::string> diskFiles;
std::vector<std::string> asked;

PathKind KindOnDisk(const char* path) {
    asked.emplace_back(path);
    if (diskFolders.count(path) != 0) return PathKind::Directory;
    if (diskFiles.count(path) != 0) return PathKind::Other;
    return PathKind::Missing;
}

class CanMakeFolderTest : public testing::Test {
   protected:
    void SetUp() override {
        diskFolders = {"C:\\", "C:\\out", "C:\\out\\deep", "\\\\server\\share\\"};
        diskFiles = {"C:\\out\\file.txt"};
        asked.clear();
    }
};

TEST_F(CanMakeFolderTest, AnswersByTheDeepestExistingLevelAndTheNamesBelowIt) {
    struct Case {
        const char* path;
        bool makeable;
    };
    const Case cases[] = {
        {"C:\\out", true},                   // there
        {"C:\\out\\", true},                 //
        {"C:\\out\\new", true},              // one level to make
        {"C:\\out\\new\\deeper\\", true},    // and its parent
        {"C:\\fresh", true},                 // below the drive's root
        {"C:\\out\\file.txt", false},        // a file, not a folder
        {"C:\\out\\file.txt\\new", false},   // a file in the way
        {"Q:\\new", false},                  // no such drive
        {"\\\\server\\share\\new", true},    //
        {"\\\\other\\share\\new", false},    // no such share
        {"relative\\new", true},             // below the current folder
        {"", false},                         //
        {"C:\\out\\a?b", false},             // characters Windows refuses
        {"C:\\out\\a<b", false},             //
        {"C:\\out\\a|b\\c", false},          //
        {"C:\\out\\x\\c:d", false},          //
        {"C:\\out\\new.", false},            // Windows would drop the dot
        {"C:\\out\\new ", false},            // and the space
        {"C:\\out\\con", false},             // a device
        {"C:\\out\\nul.txt\\x", false},      //
        {"C:\\out\\..\\x", false},           //
        {"C:\\out\\new\\tab\there", false},  // a control character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanMakeFolder(c.path, KindOnDisk), c.makeable) << c.path;
    }
}

TEST_F(CanMakeFolderTest, AsksFromTheDeepestLevelUpAndStopsAtTheFirstThere) {
    EXPECT_TRUE(CanMakeFolder("C:\\out\\deep\\a\\b\\", KindOnDisk));
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\out\\deep\\a\\b", "C:\\out\\deep\\a",
                                               "C:\\out\\deep"}));
}

TEST_F(CanMakeFolderTest, ADoubleByteCharacterIsOneCharacterOfTheName) {
    // 0x83 0x7C: its second byte is '|', which alone would be refused.
    EXPECT_TRUE(CanMakeFolder("C:\\out\\\x83\x7C", KindOnDisk, ShiftJisLength));
    EXPECT_FALSE(CanMakeFolder("C:\\out\\\x83\x7C", KindOnDisk));
}

TEST_F(CanMakeFolderTest, RefusesAPathOfTheSystemsLimitOrLonger) {
    std::string path = "C:\\out\\";
    path += std::string(PathBufferSize - path.size() - 1, 'n');
    EXPECT_TRUE(CanMakeFolder(path.c_str(), KindOnDisk));  // 259 characters
    path += 'n';
    EXPECT_FALSE(CanMakeFolder(path.c_str(), KindOnDisk));
}

// --- making it: a disk that can be told to fail ---

std::string failingLevel;

bool CreateOnDisk(const FileSystem*, const char* path) {
    const std::string p = path;
    if (p == failingLevel || diskFolders.count(p) != 0 || diskFiles.count(p) != 0) return false;
    const std::size_t parentEnd = p.find_last_of("\\/");
    std::string parent = p.substr(0, parentEnd);
    if (parent.size() == 2 && parent[1] == ':') parent += '\\';
    if (diskFolders.count(parent) == 0) return false;
    diskFolders.insert(p);
    return true;
}
bool RemoveFromDisk(const FileSystem*, const char* path) { return diskFolders.erase(path) != 0; }
bool ExistsOnDisk(const FileSystem*, const char* path) {
    return diskFolders.count(path) != 0 || diskFiles.count(path) != 0;
}
bool DirectoryOnDisk(const FileSystem*, const char* path) { return diskFolders.count(path) != 0; }
bool DeleteFromDisk(const FileSystem*, const char* path) { return diskFiles.erase(path) != 0; }

// Folders only: no file is opened, written or marked.
const FileSystem FakeDisk = {
    .createDirectory = CreateOnDisk,
    .removeDirectory = RemoveFromDisk,
    .openFileForWriting = nullptr,
    .writeFile = nullptr,
    .closeFile = nullptr,
    .deleteFile = DeleteFromDisk,
    .pathExists = ExistsOnDisk,
    .directoryExists = DirectoryOnDisk,
    .renameFile = nullptr,
    .nameAsSeen = nullptr,
    .reservesDeviceNames = false,
    .readZoneMark = nullptr,
    .writeZoneMark = nullptr,
    .deleteZoneMark = nullptr,
    .context = nullptr,
    .openJournal = nullptr,
    .readJournal = nullptr,
    .appendJournal = nullptr,
    .flushJournal = nullptr,
    .closeJournal = nullptr,
    .flushFile = nullptr,
    .setHidden = nullptr,
};

std::vector<std::string> ListPaths(const CreatedItemList& list) {
    std::vector<std::string> paths;
    for (const CreatedItem* item = list.head; item != nullptr; item = item->next) {
        EXPECT_TRUE(item->isDirectory) << item->path;
        paths.emplace_back(item->path);
    }
    return paths;
}

class MakeOutputFolderTest : public CanMakeFolderTest {
   protected:
    void SetUp() override {
        CanMakeFolderTest::SetUp();
        failingLevel.clear();
    }
    CreatedItemList list = {};
    char failed[PathBufferSize] = {};
};

TEST_F(MakeOutputFolderTest, MakesTheMissingLevelsTopDownAndRecordsOnlyThose) {
    const std::set<std::string> before = diskFolders;
    ASSERT_EQ(MakeOutputFolder("C:\\out\\new\\deeper\\", &list, &FakeDisk, failed), StatusOk);
    EXPECT_EQ(diskFolders.count("C:\\out\\new\\deeper"), 1u);
    // Newest first: the rollback removes the deeper level before its parent.
    EXPECT_EQ(ListPaths(list), (std::vector<std::string>{"C:\\out\\new\\deeper", "C:\\out\\new"}));
    RollBackCreatedItems(&list, &FakeDisk);
    EXPECT_EQ(diskFolders, before);
}

TEST_F(MakeOutputFolderTest, AFolderThatIsThereRecordsNothing) {
    EXPECT_EQ(MakeOutputFolder("C:\\out\\deep\\", &list, &FakeDisk, failed), StatusOk);
    EXPECT_EQ(list.head, nullptr);
}

TEST_F(MakeOutputFolderTest, ALevelThatCannotBeMadeNamesItselfAndLeavesTheRestForRollback) {
    const std::set<std::string> before = diskFolders;
    failingLevel = "C:\\out\\new\\deeper";  // no permission, a full disk
    EXPECT_EQ(MakeOutputFolder("C:\\out\\new\\deeper\\last", &list, &FakeDisk, failed),
              ErrorCannotCreateFile);
    EXPECT_STREQ(failed, "C:\\out\\new\\deeper");
    EXPECT_EQ(ListPaths(list), std::vector<std::string>{"C:\\out\\new"});
    RollBackCreatedItems(&list, &FakeDisk);
    EXPECT_EQ(diskFolders, before);

    // A file in the way is named: it is the level that cannot be a folder.
    EXPECT_EQ(MakeOutputFolder("C:\\out\\file.txt\\new", &list, &FakeDisk, failed),
              ErrorCannotCreateFile);
    EXPECT_STREQ(failed, "C:\\out\\file.txt");
    EXPECT_EQ(list.head, nullptr);
}

}  // namespace
