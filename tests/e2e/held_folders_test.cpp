// The program's folders against someone who can write into the output folder: a link already
// in the tree is never written through, and a folder the run has made cannot be renamed or
// replaced by a link while the run goes on (the NT family holds it). Windows 95, 98 and Me
// have no links: nothing to hold there.
#include <windows.h>
#include <gtest/gtest.h>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/host_mount.h"
#include "tests/e2e/window_control.h"
#include "tests/win/support/gui_support.h"

namespace {

constexpr char DecodingError[] = "Error decoding file";

class HeldFolders : public EndToEndTest {
   protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        MakeFolders(At("bin"));
        MakeFolders(At("out"));
        MakeFolders(At("victim"));
        WriteText(At("victim\\big"), "MY PRECIOUS WORK\r\n");
    }

    void MakeArchive(const std::vector<ArchiveEntry>& entries) {
        archive = CreateArchiveOfEntries(Program(), entries, At("bin\\held"));
        ASSERT_FALSE(archive.executable.empty());
    }

    // A symbolic link of the machine Wine runs on, which Wine shows as a reparse point.
    testing::AssertionResult HostLink(const std::string& target, const std::string& at) {
        const std::string hostTarget = HostPathOf(target);
        const std::string hostFolder = HostPathOf(FolderOf(at));
        if (hostTarget.empty() || hostFolder.empty()) {
            return testing::AssertionFailure() << "no host paths outside Wine";
        }
        const std::string script =
            "ln -s '" + hostTarget + "' '" + hostFolder + "/" + NameOf(at) + "'";
        if (RunOnHost(script) != 0) return testing::AssertionFailure() << script;
        return testing::AssertionSuccess();
    }

    static std::string FolderOf(const std::string& path) {
        return path.substr(0, path.find_last_of('\\'));
    }
    static std::string NameOf(const std::string& path) {
        return path.substr(path.find_last_of('\\') + 1);
    }

    ArchiveFiles archive;
};

TEST_F(HeldFolders, LinkAlreadyInTheTreeIsNeverWrittenThrough) {
    MakeArchive({FolderEntry("docs"), TextFileEntry("docs\\new.txt", "the archive's\r\n")});
    ASSERT_TRUE(HostLink(At("victim"), At("out\\docs")));
    const std::vector<std::string> victimBefore = ListTree(At("victim"));

    RunningProgram run(archive.executable);
    ASSERT_TRUE(StartInto(run, At("out")));
    EXPECT_TRUE(AnswerMessageBox(run, At("out\\docs"), DecodingError));
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus) << run.VisibleCaptions();
    EXPECT_EQ(ListTree(At("victim")), victimBefore);
    EXPECT_EQ(ReadText(At("victim\\big")), "MY PRECIOUS WORK\r\n");
}

TEST_F(HeldFolders, FolderOfTheRunCannotBeMovedOrReplacedWhileItRuns) {
    // aux.c names a device: the Save-As dialog holds the run still, right after d was made and
    // d\first.txt written.
    MakeArchive({FolderEntry("d"), TextFileEntry("d\\first.txt", "first\r\n"),
                 TextFileEntry("aux.c", "int aux;\r\n"), TextFileEntry("d\\last.txt", "last\r\n")});
    RunningProgram run(archive.executable);
    ASSERT_TRUE(StartInto(run, At("out")));
    HWND saveAs = run.WaitForDialog(SaveAsCaption);
    ASSERT_NE(saveAs, nullptr) << run.VisibleCaptions();

    // The attacker's moves, from another process of the same user.
    EXPECT_FALSE(MoveFileA(At("out\\d").c_str(), At("out\\d_old").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(At("out\\d").c_str()));
    EXPECT_FALSE(MoveFileA(At("out").c_str(), At("out_old").c_str()));
    EXPECT_EQ(GetFileAttributesA(At("out\\d_old").c_str()), INVALID_FILE_ATTRIBUTES);

    // Cancel: the run rolls back what it made, and only that.
    PressButton(saveAs, IDCANCEL);
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus) << run.VisibleCaptions();
    EXPECT_EQ(ListTree(At("out")), std::vector<std::string>{});
    EXPECT_EQ(ListTree(At("victim")), std::vector<std::string>{"big"});
}

}  // namespace
