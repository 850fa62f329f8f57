// The program killed half way (End Process) loses nothing of the user's: the next run into
// that folder first puts back what the killed one left, says so in one message, and asks about
// nothing the killed run made.
#include <windows.h>
#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/window_control.h"
#include "tests/win/support/gui_support.h"

namespace {

constexpr char RolledBackText[] =
    "An earlier extraction into this folder was interrupted; its files were removed and your "
    "files put back.";
constexpr char OldReport[] = "the user's own report\r\n";
constexpr char Mine[] = "only the user has this\r\n";

// An archive of notes\a.txt, report.txt and a large big.bin, in that order, opened into
// At("out"), which holds mine.txt of the user's and, for a clash, a report.txt of the user's.
class KilledRun : public EndToEndTest {
   protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        MakeFolders(At("source\\notes"));
        WriteText(At("source\\notes\\a.txt"), "a note\r\n");
        WriteText(At("source\\report.txt"), "the report from the archive\r\n");
        // Large enough that a kill lands while it is written.
        WriteBytes(At("source\\big.bin"), NoiseBytes(5, 48 * 1024 * 1024));
        MakeFolders(At("bin"));
        ArchivePlan plan;
        plan.stub = Program();
        plan.outputStem = At("bin\\big");
        plan.paths = {At("source\\notes"), At("source\\report.txt"), At("source\\big.bin")};
        archive = CreateArchive(plan);
        ASSERT_FALSE(archive.executable.empty());
        MakeFolders(At("out"));
        WriteText(At("out\\mine.txt"), Mine);
    }

    void Start(RunningProgram& run) { ASSERT_TRUE(StartInto(run, At("out"))); }

    // Ends the program as Task Manager's End Process does, once big.bin is being written.
    testing::AssertionResult KillWhileBigFileIsWritten(RunningProgram& run) {
        if (!WaitUntil([&] { return Exists(At("out\\big.bin")) || run.HasEnded(); }, 30000) ||
            run.HasEnded()) {
            return testing::AssertionFailure() << "the run ended before the kill";
        }
        TerminateProcess(run.process(), 9);
        WaitForSingleObject(run.process(), 10000);
        return testing::AssertionSuccess();
    }

    // Some file in the folder holds `text`, under any name.
    bool SomewhereInOut(const std::string& text) {
        for (const std::string& path : ListTree(At("out"))) {
            if (path.back() != '/' && ReadText(At("out\\" + path)) == text) return true;
        }
        return false;
    }

    ArchiveFiles archive;
};

TEST_F(KilledRun, KilledHalfWayTheNextRunPutsTheFolderBackAndAsksAboutNothingItLeft) {
    {
        RunningProgram run(archive.executable);
        Start(run);
        ASSERT_TRUE(KillWhileBigFileIsWritten(run));
    }
    EXPECT_TRUE(Exists(At("out\\~ZEMqra.jnl")));
    RunningProgram next(archive.executable);
    Start(next);
    EXPECT_TRUE(AnswerMessageBox(next, WithBackslash(At("out")), RolledBackText));
    // No Save-As dialog for anything the killed run made: the run goes through.
    EXPECT_EQ(next.WaitForExit(60000), SuccessExitStatus) << next.VisibleCaptions();
    EXPECT_EQ(ListTree(At("out")), (std::vector<std::string>{"big.bin", "mine.txt", "notes/",
                                                             "notes/a.txt", "report.txt"}));
    for (const char* file : {"notes\\a.txt", "report.txt", "big.bin"}) {
        EXPECT_TRUE(ReadText(At(std::string("out\\") + file)) ==
                    ReadText(At(std::string("source\\") + file)))
            << file;
    }
    EXPECT_EQ(ReadText(At("out\\mine.txt")), Mine);
}

TEST_F(KilledRun, KilledAfterReplacingAFileTheNextRunPutsItBackFirst) {
    WriteText(At("out\\report.txt"), OldReport);
    {
        RunningProgram run(archive.executable);
        Start(run);
        HWND saveAs = run.WaitForDialog(SaveAsCaption);
        ASSERT_NE(saveAs, nullptr) << run.VisibleCaptions();
        PressButton(saveAs, IDOK);
        HWND prompt = run.WaitForDialog(OverwriteCaption);
        ASSERT_NE(prompt, nullptr) << run.VisibleCaptions();
        PressButton(prompt, IDOK);
        ASSERT_TRUE(KillWhileBigFileIsWritten(run));
    }
    // The user's report is still in the folder, under the name it was kept aside as.
    EXPECT_TRUE(SomewhereInOut(OldReport));
    RunningProgram next(archive.executable);
    Start(next);
    EXPECT_TRUE(AnswerMessageBox(next, WithBackslash(At("out")), RolledBackText));
    // Back under its name before anything else: the clash is asked about again.
    HWND saveAs = next.WaitForDialog(SaveAsCaption);
    ASSERT_NE(saveAs, nullptr) << next.VisibleCaptions();
    EXPECT_EQ(ReadText(At("out\\report.txt")), OldReport);
    PressButton(saveAs, IDCANCEL);
    EXPECT_EQ(next.WaitForExit(), FailureExitStatus);
    EXPECT_EQ(ListTree(At("out")), (std::vector<std::string>{"mine.txt", "report.txt"}));
    EXPECT_EQ(ReadText(At("out\\report.txt")), OldReport);
}

}  // namespace
