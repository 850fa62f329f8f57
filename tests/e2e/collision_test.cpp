// A file of the archive meets a file the user already has: the Save-As dialog asks for another
// name; keeping the name asks "File exists. Overwrite it?"; the old file comes back when the
// run fails later; Cancel undoes the run.
#include <windows.h>
#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/window_control.h"
#include "tests/win/support/gui_support.h"

namespace {

constexpr char OldReport[] = "the user's own report\r\n";
constexpr char NewReport[] = "the report from the archive\r\n";

// An archive of notes\a.txt, report.txt and tail.bin, in that order, opened into At("out"),
// which already holds a report.txt of the user's.
class Collision : public EndToEndTest {
   protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        MakeFolders(At("source\\notes"));
        WriteText(At("source\\notes\\a.txt"), "a note\r\n");
        WriteText(At("source\\report.txt"), NewReport);
        WriteBytes(At("source\\tail.bin"), NoiseBytes(3, 200000));
        MakeFolders(At("bin"));
        ArchivePlan plan;
        plan.stub = Program();
        plan.outputStem = At("bin\\clash");
        plan.paths = {At("source\\notes"), At("source\\report.txt"), At("source\\tail.bin")};
        archive = CreateArchive(plan);
        ASSERT_FALSE(archive.executable.empty());
        MakeFolders(At("out"));
        WriteText(At("out\\report.txt"), OldReport);
    }

    // Runs the archive into At("out") and returns the Save-As dialog of the clash.
    HWND StartAndWaitForSaveAs(RunningProgram& run) {
        HWND dialog = WaitForPassphraseDialog(run);
        EXPECT_NE(dialog, nullptr) << run.VisibleCaptions();
        if (dialog == nullptr) return nullptr;
        SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("out"));
        SubmitPassphrase(dialog, SamplePassphraseUnits);
        return WaitForSaveAs(run);
    }

    // The Save-As dialog, once it shows the name that is taken.
    HWND WaitForSaveAs(RunningProgram& run) {
        HWND saveAs = run.WaitForDialog(SaveAsCaption);
        EXPECT_NE(saveAs, nullptr) << run.VisibleCaptions();
        if (saveAs == nullptr) return nullptr;
        EXPECT_TRUE(WaitUntil([&] { return TextOf(SaveDialogNameField(saveAs)) == "report.txt"; }))
            << TextOf(SaveDialogNameField(saveAs));
        return saveAs;
    }

    // Keeps the name in the Save-As dialog and answers the overwrite prompt with `button`.
    testing::AssertionResult KeepNameAndAnswer(RunningProgram& run, HWND saveAs, int button) {
        PressButton(saveAs, IDOK);
        HWND prompt = run.WaitForDialog(OverwriteCaption);
        if (prompt == nullptr) {
            return testing::AssertionFailure() << "no overwrite prompt; " << run.VisibleCaptions();
        }
        const std::string text = MessageBoxText(prompt);
        PressButton(prompt, button);
        if (text != At("out\\report.txt")) {
            return testing::AssertionFailure() << "the prompt names '" << text << "'";
        }
        return testing::AssertionSuccess();
    }

    ArchiveFiles archive;
};

TEST_F(Collision, NewNameTypedInTheSaveAsDialogGetsTheFile) {
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run);
    ASSERT_NE(saveAs, nullptr);
    // Typed without the extension: the proposal's ".txt" is given back.
    SetTextOf(SaveDialogNameField(saveAs), "summary");
    PressButton(saveAs, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    EXPECT_EQ(ListTree(At("out")), (std::vector<std::string>{"notes/", "notes/a.txt", "report.txt",
                                                             "summary.txt", "tail.bin"}));
    EXPECT_EQ(ReadText(At("out\\report.txt")), OldReport);
    EXPECT_EQ(ReadText(At("out\\summary.txt")), NewReport);
    EXPECT_EQ(ReadFileBytes(At("out\\tail.bin")), ReadFileBytes(At("source\\tail.bin")));
}

TEST_F(Collision, OverwriteReplacesTheFileAfterTheUserAgrees) {
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run);
    ASSERT_NE(saveAs, nullptr);
    // Cancel in the prompt brings the Save-As dialog back; OK the second time.
    ASSERT_TRUE(KeepNameAndAnswer(run, saveAs, IDCANCEL));
    saveAs = WaitForSaveAs(run);
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(ReadText(At("out\\report.txt")), OldReport);
    ASSERT_TRUE(KeepNameAndAnswer(run, saveAs, IDOK));
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    // Replaced, and the copy kept aside during the run is gone.
    EXPECT_EQ(ListTree(At("out")),
              (std::vector<std::string>{"notes/", "notes/a.txt", "report.txt", "tail.bin"}));
    EXPECT_EQ(ReadText(At("out\\report.txt")), NewReport);
}

TEST_F(Collision, OverwrittenFileComesBackWhenTheRunFailsLater) {
    // The end of tail.bin, which comes after report.txt, no longer decrypts.
    DamageArchiveData(archive.executable, 0.98);
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run);
    ASSERT_NE(saveAs, nullptr);
    ASSERT_TRUE(KeepNameAndAnswer(run, saveAs, IDOK));
    EXPECT_TRUE(AnswerMessageBox(run, archive.executable, "Error decoding file"));
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);

    EXPECT_EQ(ListTree(At("out")), std::vector<std::string>{"report.txt"});
    EXPECT_EQ(ReadText(At("out\\report.txt")), OldReport);
}

TEST_F(Collision, CancelInTheSaveAsDialogUndoesTheRun) {
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run);
    ASSERT_NE(saveAs, nullptr);
    // notes\a.txt came before the clash.
    EXPECT_TRUE(Exists(At("out\\notes\\a.txt")));
    PressButton(saveAs, IDCANCEL);
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);

    EXPECT_EQ(ListTree(At("out")), std::vector<std::string>{"report.txt"});
    EXPECT_EQ(ReadText(At("out\\report.txt")), OldReport);
}

// A file that another program holds open without sharing still counts as taken, so the user
// is asked; it cannot be replaced, so keeping its name brings "Could not write to file!" and
// the Save-As dialog again, where another name does it.
TEST_F(Collision, FileHeldOpenElsewhereIsAskedAboutAndNotReplaced) {
    HANDLE held = CreateFileA(At("out\\report.txt").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run);
    ASSERT_NE(saveAs, nullptr);
    ASSERT_TRUE(KeepNameAndAnswer(run, saveAs, IDOK));
    HWND refusal = run.WaitForDialog("Could not write to file!");
    ASSERT_NE(refusal, nullptr) << run.VisibleCaptions();
    EXPECT_EQ(MessageBoxText(refusal), At("out\\report.txt"));
    PressButton(refusal, IDOK);
    saveAs = WaitForSaveAs(run);
    ASSERT_NE(saveAs, nullptr);
    SetTextOf(SaveDialogNameField(saveAs), "summary.txt");
    PressButton(saveAs, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);
    CloseHandle(held);

    EXPECT_EQ(ListTree(At("out")), (std::vector<std::string>{"notes/", "notes/a.txt", "report.txt",
                                                             "summary.txt", "tail.bin"}));
    EXPECT_EQ(ReadText(At("out\\report.txt")), OldReport);
    EXPECT_EQ(ReadText(At("out\\summary.txt")), NewReport);
}

}  // namespace

namespace {

constexpr char OldText[] = "the user's own file\r\n";
constexpr char NewText[] = "the file from the archive\r\n";

// An archive of one file `name` (a path below the case folder's "source", possibly in a
// folder) and tail.bin after it, opened into At("out"), where the user has a file `name`.
class CollisionByName : public EndToEndTest {
   protected:
    void Prepare(const std::string& folderName, const std::string& fileName) {
        const std::string name = folderName.empty() ? fileName : folderName + "\\" + fileName;
        MakeFolders(At("source\\" + folderName));
        MakeFolders(At("out\\" + folderName));
        WriteText(At("source\\" + name), NewText);
        WriteBytes(At("source\\tail.bin"), NoiseBytes(5, 100000));
        WriteText(At("out\\" + name), OldText);
        MakeFolders(At("bin"));
        ArchivePlan plan;
        plan.stub = Program();
        plan.outputStem = At("bin\\clash");
        const std::string first = folderName.empty() ? fileName : folderName;
        plan.paths = {At("source\\" + first), At("source\\tail.bin")};
        archive = CreateArchive(plan);
    }

    // The Save-As dialog, once it shows `shownName`.
    HWND WaitForSaveAsShowing(RunningProgram& run, const std::string& shownName) {
        HWND saveAs = run.WaitForDialog(SaveAsCaption);
        EXPECT_NE(saveAs, nullptr) << run.VisibleCaptions();
        if (saveAs == nullptr) return nullptr;
        EXPECT_TRUE(WaitUntil([&] { return TextOf(SaveDialogNameField(saveAs)) == shownName; }))
            << TextOf(SaveDialogNameField(saveAs));
        return saveAs;
    }

    HWND StartAndWaitForSaveAs(RunningProgram& run, const std::string& shownName) {
        HWND dialog = WaitForPassphraseDialog(run);
        EXPECT_NE(dialog, nullptr) << run.VisibleCaptions();
        if (dialog == nullptr) return nullptr;
        SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("out"));
        SubmitPassphrase(dialog, SamplePassphraseUnits);
        return WaitForSaveAsShowing(run, shownName);
    }

    // A name such that the output path of `prefix` + that name is `pathLength` characters.
    std::string NameFor(const std::string& prefix, std::size_t pathLength) const {
        return std::string(pathLength - At("out\\" + prefix).size(), 'n');
    }

    ArchiveFiles archive;
};

// A file without an extension in a folder with a dot: the folder's dot gives no extension,
// so the typed name is written as it is (before, the typed name got ".doe\README" and the run
// failed).
TEST_F(CollisionByName, NameWithoutExtensionInAFolderWithADotIsWrittenAsTyped) {
    Prepare("john.doe", "README");
    ASSERT_FALSE(archive.executable.empty());
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run, "README");
    ASSERT_NE(saveAs, nullptr);
    SetTextOf(SaveDialogNameField(saveAs), "README-new");
    PressButton(saveAs, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    EXPECT_EQ(ListTree(At("out")), (std::vector<std::string>{"john.doe/", "john.doe/README",
                                                             "john.doe/README-new", "tail.bin"}));
    EXPECT_EQ(ReadText(At("out\\john.doe\\README")), OldText);
    EXPECT_EQ(ReadText(At("out\\john.doe\\README-new")), NewText);
    EXPECT_EQ(ReadFileBytes(At("out\\tail.bin")), ReadFileBytes(At("source\\tail.bin")));
}

// A folder with a dot and a long name without one, the path near the limit: what followed the
// folder's dot was once taken for an extension of some 200 characters and formatted past the
// end of a 260-byte buffer. Now there is none, and a long typed name is written as typed.
TEST_F(CollisionByName, LongNameInAFolderWithADotIsWrittenAsTyped) {
    const std::string name = NameFor("a.b\\", 250);
    Prepare("a.b", name);
    ASSERT_FALSE(archive.executable.empty());
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run, name);
    ASSERT_NE(saveAs, nullptr);
    const std::string typed(name.size(), 't');
    SetTextOf(SaveDialogNameField(saveAs), typed);
    PressButton(saveAs, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    EXPECT_EQ(ListTree(At("out")),
              (std::vector<std::string>{"a.b/", "a.b/" + name, "a.b/" + typed, "tail.bin"}));
    EXPECT_EQ(ReadText(At("out\\a.b\\" + name)), OldText);
    EXPECT_EQ(ReadText(At("out\\a.b\\" + typed)), NewText);
}

// A typed name with another extension gets the proposal's long one appended, which would not
// fit a 260-character path: the Save-As dialog comes back on the name that is taken, and a
// short name then does it (before, the name was written without the extension).
TEST_F(CollisionByName, ExtensionThatWouldNotFitBringsTheSaveAsDialogBack) {
    const std::string name = "x." + NameFor("x.", 250);
    const std::string extension = name.substr(1);  // with its dot
    Prepare("", name);
    ASSERT_FALSE(archive.executable.empty());
    RunningProgram run(archive.executable);
    HWND saveAs = StartAndWaitForSaveAs(run, name);
    ASSERT_NE(saveAs, nullptr);
    // 250 - 2 + 15 characters fit, the extension after them does not.
    SetTextOf(SaveDialogNameField(saveAs), "longer-name.doc");
    PressButton(saveAs, IDOK);
    const HWND first = saveAs;
    ASSERT_TRUE(WaitUntil([&] { return IsWindow(first) == FALSE; })) << run.VisibleCaptions();
    saveAs = WaitForSaveAsShowing(run, name);
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(ReadText(At("out\\" + name)), OldText);
    SetTextOf(SaveDialogNameField(saveAs), "y");
    PressButton(saveAs, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    EXPECT_EQ(ListTree(At("out")), (std::vector<std::string>{"tail.bin", name, "y" + extension}));
    EXPECT_EQ(ReadText(At("out\\" + name)), OldText);
    EXPECT_EQ(ReadText(At("out\\y" + extension)), NewText);
}

}  // namespace
