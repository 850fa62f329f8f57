#include "core/created_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tests/core/extraction_harness.h"

// Path copies of the list are released with delete[]; while `watched` is set, every block
// released is checked for leftover characters first.
namespace {
struct ReleaseWatch {
    bool active = false;
    std::vector<std::pair<const void*, std::size_t>> watched;  // pointer and text length
    int released = 0;
    int notWiped = 0;
};
ReleaseWatch TheReleaseWatch;

void CheckRelease(void* memory) {
    if (!TheReleaseWatch.active || memory == nullptr) return;
    for (const auto& [pointer, length] : TheReleaseWatch.watched) {
        if (pointer != memory) continue;
        ++TheReleaseWatch.released;
        const char* text = static_cast<const char*>(memory);
        for (std::size_t i = 0; i < length; ++i) {
            if (text[i] != '\0') {
                ++TheReleaseWatch.notWiped;
                break;
            }
        }
    }
}
}  // namespace

// Allocation is replaced with the release: a replaced delete[] must match whatever new[] used.
void* operator new[](std::size_t size) {
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete[](void* memory) noexcept {
    CheckRelease(memory);
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    CheckRelease(memory);
    std::free(memory);
}

namespace {

// Records the order of removals, then does them.
std::vector<std::string> Removals;
bool LoggedRemoveDirectory(const FileSystem*, const char* path) {
    Removals.push_back(std::string("rmdir ") + path);
    return PlatformFileSystem.removeDirectory(&PlatformFileSystem, path);
}
bool LoggedDeleteFile(const FileSystem*, const char* path) {
    Removals.push_back(std::string("delete ") + path);
    return PlatformFileSystem.deleteFile(&PlatformFileSystem, path);
}
FileSystem LoggingFileSystem() {
    FileSystem fileSystem = PlatformFileSystem;
    fileSystem.removeDirectory = LoggedRemoveDirectory;
    fileSystem.deleteFile = LoggedDeleteFile;
    return fileSystem;
}

class RollbackTest : public ExtractionTest {
   protected:
    RollbackTest() { Removals.clear(); }
};

TEST_F(RollbackTest, EmptyListDoesNothing) {
    const FileSystem logging = LoggingFileSystem();
    RollBackCreatedItems(&created, &logging);
    EXPECT_TRUE(Removals.empty());
    EXPECT_EQ(created.head, nullptr);
}

TEST_F(RollbackTest, RemovesNewestFirstAfterAFailedRun) {
    const Bytes payload = Join({DirectoryRecord("d"), FileRecord("d\\a", ToBytes("a")),
                                FileRecord("d\\b", ToBytes("b")), FileRecord("..\\bad", {})});
    ASSERT_EQ(Extract(payload), ErrorCannotCreateFile);
    const FileSystem logging = LoggingFileSystem();
    RollBackCreatedItems(&created, &logging);
    EXPECT_EQ(Removals,
              (std::vector<std::string>{"delete " + output + "d\\b", "delete " + output + "d\\a",
                                        "rmdir " + output + "d"}));
    EXPECT_TRUE(ListTree(output).empty());
    EXPECT_EQ(created.head, nullptr);
}

TEST_F(RollbackTest, DirectoryStillHoldingOtherItemsStaysAndTheWalkGoesOn) {
    ASSERT_EQ(RecordCreatedItem(&created, Out("d").c_str(), true), StatusOk);
    MakeDirectory(Out("d"));
    WriteFileBytes(Out("d/not-ours"), ToBytes("x"));
    ASSERT_EQ(RecordCreatedItem(&created, Out("gone-already").c_str(), false), StatusOk);
    ASSERT_EQ(RecordCreatedItem(&created, Out("e").c_str(), true), StatusOk);
    MakeDirectory(Out("e"));

    RollBackCreatedItems(&created);
    EXPECT_EQ(ListTree(output), (std::vector<std::string>{"d/", "d/not-ours"}));
    EXPECT_EQ(created.head, nullptr);
}

TEST_F(RollbackTest, EveryPathIsWipedBeforeItIsFreed) {
    for (bool rollBack : {true, false}) {
        for (const char* path : {"first", "second\\longer path", "third"}) {
            ASSERT_EQ(RecordCreatedItem(&created, Out(path).c_str(), false), StatusOk);
        }
        TheReleaseWatch = ReleaseWatch{};
        for (const CreatedItem* item = created.head; item != nullptr; item = item->next) {
            TheReleaseWatch.watched.emplace_back(item->path, std::strlen(item->path));
        }
        TheReleaseWatch.active = true;
        if (rollBack) {
            RollBackCreatedItems(&created);
        } else {
            DropCreatedItems(&created);
        }
        TheReleaseWatch.active = false;
        EXPECT_EQ(TheReleaseWatch.released, 3) << rollBack;
        EXPECT_EQ(TheReleaseWatch.notWiped, 0) << rollBack;
        EXPECT_EQ(created.head, nullptr);
    }
}

TEST_F(RollbackTest, RecordedPathIsACopy) {
    std::string path = Out("x");
    ASSERT_EQ(RecordCreatedItem(&created, path.c_str(), true), StatusOk);
    path.assign(path.size(), '?');
    EXPECT_EQ(std::string(created.head->path), Out("x"));
    EXPECT_TRUE(created.head->isDirectory);
}

}  // namespace

namespace {

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// A file the user agreed to replace: it survives a failed run and is gone after a good one.
TEST(MovedAsideFile, FailedRunPutsTheUsersFileBack) {
    TempDirectory temp;
    const std::string path = temp / "report.txt";
    WriteFileBytes(path, Text("the user's own"));
    CreatedItemList list = {};
    ASSERT_EQ(MoveAsideExistingFile(&list, path.c_str()), StatusOk);
    EXPECT_FALSE(PathExists(path));
    // The run writes the new file under the same name, then fails.
    WriteFileBytes(path, Text("new, cut short"));
    ASSERT_EQ(RecordCreatedItem(&list, path.c_str(), false), StatusOk);
    RollBackCreatedItems(&list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(ReadFileBytes(path), Text("the user's own"));
    EXPECT_EQ(ListTree(temp.path()), std::vector<std::string>{"report.txt"});
}

TEST(MovedAsideFile, SuccessfulRunDeletesTheMovedCopy) {
    TempDirectory temp;
    const std::string path = temp / "report.txt";
    WriteFileBytes(path, Text("old"));
    WriteFileBytes(temp / "~ZEMqra0.tmp", Text("someone else's"));  // taken: the next is used
    CreatedItemList list = {};
    ASSERT_EQ(MoveAsideExistingFile(&list, path.c_str()), StatusOk);
    WriteFileBytes(path, Text("new"));
    ASSERT_EQ(RecordCreatedItem(&list, path.c_str(), false), StatusOk);
    DropCreatedItems(&list);
    EXPECT_EQ(ReadFileBytes(path), Text("new"));
    EXPECT_EQ(ReadFileBytes(temp / "~ZEMqra0.tmp"), Text("someone else's"));
    EXPECT_EQ(ListTree(temp.path()), (std::vector<std::string>{"report.txt", "~ZEMqra0.tmp"}));
}

TEST(MovedAsideFile, FolderIsNotMovedAside) {
    TempDirectory temp;
    MakeDirectory(temp / "docs");
    WriteFileBytes(temp / "docs/inside.txt", Text("kept"));
    CreatedItemList list = {};
    EXPECT_EQ(MoveAsideExistingFile(&list, (temp / "docs").c_str()), ErrorCannotCreateFile);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(ListTree(temp.path()), (std::vector<std::string>{"docs/", "docs/inside.txt"}));
}

// The archive holds a file named like the copy of a file it replaced: the copy moves on, and is
// still the one deleted after success and put back after failure.
TEST(MovedAsideFile, ArchiveFileNamedLikeTheMovedCopy) {
    for (const bool succeeds : {true, false}) {
        TempDirectory temp;
        const std::string report = temp / "report.txt";
        const std::string copyName = temp / "~ZEMqra0.tmp";
        // Another spelling of the same file: the copy is found by what is on disk.
        const std::string copySpelledOtherwise = temp / "./~ZEMqra0.tmp";
        WriteFileBytes(report, Text("the user's own"));
        CreatedItemList list = {};
        ASSERT_EQ(MoveAsideExistingFile(&list, report.c_str()), StatusOk);
        ASSERT_TRUE(PathExists(copyName));
        WriteFileBytes(report, Text("new report"));
        ASSERT_EQ(RecordCreatedItem(&list, report.c_str(), false), StatusOk);
        ASSERT_EQ(MoveAsideExistingFile(&list, copySpelledOtherwise.c_str()), StatusOk);
        WriteFileBytes(copyName, Text("the archive's file"));
        ASSERT_EQ(RecordCreatedItem(&list, copySpelledOtherwise.c_str(), false), StatusOk);

        if (succeeds) {
            DropCreatedItems(&list);
            EXPECT_EQ(ReadFileBytes(report), Text("new report"));
            EXPECT_EQ(ReadFileBytes(copyName), Text("the archive's file"));
            EXPECT_EQ(ListTree(temp.path()),
                      (std::vector<std::string>{"report.txt", "~ZEMqra0.tmp"}));
        } else {
            RollBackCreatedItems(&list);
            EXPECT_EQ(ReadFileBytes(report), Text("the user's own"));
            EXPECT_EQ(ListTree(temp.path()), std::vector<std::string>{"report.txt"});
        }
    }
}

// The end of a run: every non-zero status, the handler's own answers included, rolls back; only
// 0 keeps what was made.
TEST(SettleCreatedItems, RollsBackOnAnyNonZeroStatusAndDropsOnZero) {
    const struct {
        Status status;
        bool kept;
    } cases[] = {{StatusOk, true},
                 {ErrorUserAbort, false},
                 {ErrorCannotCreateFile, false},
                 {ErrorOutOfMemory, false},
                 {1, false}};  // a handler may answer with any non-zero value
    for (const auto& c : cases) {
        TempDirectory temp;
        const std::string report = temp / "report.txt";
        WriteFileBytes(report, Text("the user's own"));
        CreatedItemList list = {};
        MakeDirectory(temp / "docs");
        ASSERT_EQ(RecordCreatedItem(&list, (temp / "docs").c_str(), true), StatusOk);
        WriteFileBytes(temp / "docs/new.txt", Text("new"));
        ASSERT_EQ(RecordCreatedItem(&list, (temp / "docs/new.txt").c_str(), false), StatusOk);
        ASSERT_EQ(MoveAsideExistingFile(&list, report.c_str()), StatusOk);
        WriteFileBytes(report, Text("the archive's"));
        ASSERT_EQ(RecordCreatedItem(&list, report.c_str(), false), StatusOk);

        SettleCreatedItems(c.status, &list);
        EXPECT_EQ(list.head, nullptr) << c.status;
        if (c.kept) {
            EXPECT_EQ(ReadFileBytes(report), Text("the archive's"));
            EXPECT_EQ(ListTree(temp.path()),
                      (std::vector<std::string>{"docs/", "docs/new.txt", "report.txt"}));
        } else {
            EXPECT_EQ(ReadFileBytes(report), Text("the user's own")) << c.status;
            EXPECT_EQ(ListTree(temp.path()), std::vector<std::string>{"report.txt"}) << c.status;
        }
    }
}

TEST(MovedAsideFile, NoRoomForTheTemporaryNameChangesNothing) {
    TempDirectory temp;
    // A folder so deep that a one-letter name fits below 260 characters, "~ZEMqra0.tmp" not.
    std::string folder = temp.path();
    while (folder.size() < 250) {
        folder += std::string(std::min<std::size_t>(50, 250 - folder.size()), 'd');
        MakeDirectory(folder);
        folder += NativeSeparator;
    }
    ASSERT_LT(folder.size() + 1, PathBufferSize);
    const std::string path = folder + "n";
    WriteFileBytes(path, Text("kept"));
    CreatedItemList list = {};
    EXPECT_EQ(MoveAsideExistingFile(&list, path.c_str()), ErrorCannotCreateFile);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(ReadFileBytes(path), Text("kept"));
}

}  // namespace
