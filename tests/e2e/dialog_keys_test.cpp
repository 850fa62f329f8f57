// The dialogs driven with real keystrokes, as a user drives them, on the NT family and on a
// system that reports Windows 98: closing the progress dialog is a Cancel, Enter never
// cancels, the mnemonics and the default button do what they show, a new output folder is
// made (and removed again with a failed run), and the Caps Lock note follows the key.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/host_mount.h"
#include "tests/e2e/window_control.h"
#include "tests/e2e/wine_app_setting.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/real_input.h"

namespace {

// The sample passphrase as Windows 98 delivers it to the field: code-page 1252 bytes.
const char SamplePassphraseBytes[] =
    "Gr\xFC\xDF"
    "e aus Z\xFCrich, 42!";

struct SystemCase {
    const char* name;
    const char* version;  // what Wine reports to the program; null: its own (the NT family)
};

const SystemCase BothSystems[] = {{"NT", nullptr}, {"Windows98", "win98"}};

std::string SystemName(const testing::TestParamInfo<SystemCase>& param) { return param.param.name; }

class OnEachSystem : public EndToEndTest, public testing::WithParamInterface<SystemCase> {
   protected:
    // The archive's executable reports the case's system from now on.
    bool ReportSystem(const std::string& executable) {
        if (GetParam().version == nullptr) return true;
        reported_ = std::make_unique<WineAppSetting>(executable, "", "Version", GetParam().version);
        return reported_->set();
    }

    void TypePassphrase(HWND dialog) {
        HWND field = GetDlgItem(dialog, IDC_PASSPHRASE_FIELD);
        if (GetParam().version == nullptr) {
            TypeUnits(field, SamplePassphraseUnits);
        } else {
            TypeBytes(field, SamplePassphraseBytes);
        }
    }

    // An archive of `count` stored files of 8 MB: long enough to decrypt for a key to reach
    // the progress dialog while it works.
    ArchiveFiles MakeLargeArchive(int count) {
        const std::string tree = At("source\\large");
        MakeFolders(tree + "\\inner");
        for (int i = 0; i < count; ++i) {
            WriteBytes(tree + "\\inner\\part" + std::to_string(i) + ".bin",
                       NoiseBytes(static_cast<uint32_t>(100 + i), 8u << 20));
        }
        MakeFolders(At("bin"));
        ArchivePlan plan;
        plan.stub = Program();
        plan.outputStem = At("bin\\large");
        plan.paths = {tree};
        plan.level = 0;  // stored: quick to make, and as long to decrypt as ever
        return CreateArchive(plan);
    }

   private:
    std::unique_ptr<WineAppSetting> reported_;
};

// --- the progress dialog ---

class ProgressKeys : public OnEachSystem {};

TEST_P(ProgressKeys, AltF4DuringTheExtractionCancelsAndLeavesNothing) {
    const ArchiveFiles archive = MakeLargeArchive(6);
    ASSERT_FALSE(archive.executable.empty());
    ASSERT_TRUE(ReportSystem(archive.executable));
    MakeFolders(At("out"));
    WriteText(At("out\\kept.txt"), "was here before\r\n");

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("out"));
    TypePassphrase(dialog);
    PressButton(dialog, IDOK);

    ASSERT_TRUE(WaitUntil([&] { return Exists(At("out\\large\\inner\\part0.bin")); }, 20000))
        << run.VisibleCaptions();
    HWND progress = run.FindDialog(ProgressCaption);
    ASSERT_NE(progress, nullptr) << run.VisibleCaptions();
    ASSERT_TRUE(BringToForeground(progress));
    PressChord({VK_MENU, VK_F4});
    // Gone from the screen at once; the run winds up and removes what it wrote.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(progress); }, 5000));
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
    EXPECT_EQ(ListTree(At("out")), std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(ListTree(At("bin")), std::vector<std::string>{"large.qra.exe"});
}

// A second Enter, meant for the passphrase dialog, lands on the progress dialog once the
// passphrase has been accepted: it must not cancel the run.
TEST_P(ProgressKeys, TwoEntersOnThePassphraseDialogStillExtract) {
    const ArchiveFiles archive = MakeLargeArchive(6);
    ASSERT_FALSE(archive.executable.empty());
    ASSERT_TRUE(ReportSystem(archive.executable));

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    TypePassphrase(dialog);
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_RETURN});
    // The second Enter is meant for whatever comes next: the progress dialog while it
    // extracts, shown once the passphrase has been checked (longer on a loaded machine).
    HWND progress = run.WaitForDialog(ProgressCaption);
    ASSERT_NE(progress, nullptr) << run.VisibleCaptions();
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 5000)) << run.VisibleCaptions();
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == progress; }, 5000))
        << run.VisibleCaptions();
    ASSERT_FALSE(run.HasEnded()) << "the extraction ended before the second Enter";
    PressChord({VK_RETURN});

    EXPECT_EQ(run.WaitForExit(60000), SuccessExitStatus);
    EXPECT_TRUE(SameTree(At("source\\large"), At("bin\\large")));
}

INSTANTIATE_TEST_SUITE_P(BothSystems, ProgressKeys, testing::ValuesIn(BothSystems), SystemName);

// --- the passphrase dialog's keys ---

// The control that has the focus in a window of another process.
HWND FocusIn(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool FocusReaches(HWND dialog, int id) {
    return WaitUntil([&] { return FocusIn(dialog) == GetDlgItem(dialog, id); }, 5000);
}

class PassphraseKeys : public EndToEndTest {};

// Alt+O goes to the folder field and submits nothing; Shift+Tab from the passphrase field to
// Browse makes Enter browse; back in the field, Enter presses OK.
TEST_F(PassphraseKeys, MnemonicsAndEnterDoWhatTheyShow) {
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::SelfContained);
    ASSERT_FALSE(archive.executable.empty());
    MakeFolders(At("out"));

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    TypeUnits(GetDlgItem(dialog, IDC_PASSPHRASE_FIELD), SamplePassphraseUnits);
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_MENU, 'O'});
    EXPECT_TRUE(FocusReaches(dialog, IDC_OUTPUT_DIRECTORY));
    PressChord({VK_MENU, 'P'});
    ASSERT_TRUE(FocusReaches(dialog, IDC_PASSPHRASE_FIELD));
    EXPECT_EQ(IconLabelText(run.process(), GetDlgItem(dialog, IDC_PASSPHRASE_PROMPT)),
              EnterPrompt);  // not submitted

    PressChord({VK_SHIFT, VK_TAB});
    ASSERT_TRUE(FocusReaches(dialog, IDC_BROWSE));
    PressChord({VK_RETURN});
    HWND browser = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND shown : run.VisibleDialogs()) {
                if (shown != dialog && WindowText(shown) != ProgressCaption) browser = shown;
            }
            return browser != nullptr;
        },
        10000))
        << "Enter on Browse did not browse; " << run.VisibleCaptions();
    PressButton(browser, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }));

    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("out"));
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_MENU, 'P'});
    ASSERT_TRUE(FocusReaches(dialog, IDC_PASSPHRASE_FIELD));
    PressChord({VK_RETURN});
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);
    EXPECT_TRUE(SameTree(sampleTree, At("out\\payload")));
}

// Caps Lock pressed while the folder field has the focus: the note follows all the same.
TEST_F(PassphraseKeys, CapsLockNoteFollowsTheKeyInTheFolderField) {
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::SelfContained);
    ASSERT_FALSE(archive.executable.empty());

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    HWND note = GetDlgItem(dialog, IDC_CAPS_LOCK_NOTE);
    ASSERT_TRUE(BringToForeground(dialog));
    if (IsWindowVisible(note)) PressChord({VK_CAPITAL});  // start with Caps Lock off
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(note); }, 5000));
    PressChord({VK_SHIFT, VK_TAB});  // Browse
    PressChord({VK_SHIFT, VK_TAB});  // the folder field
    ASSERT_TRUE(FocusReaches(dialog, IDC_OUTPUT_DIRECTORY));

    PressChord({VK_CAPITAL});
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(note) != FALSE; }, 5000))
        << "the note did not show";
    PressChord({VK_CAPITAL});
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(note); }, 5000)) << "the note stayed";
    EXPECT_EQ(FocusIn(dialog), GetDlgItem(dialog, IDC_OUTPUT_DIRECTORY));
    PressButton(dialog, IDCANCEL);
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
}

// --- the focus after Browse ---

class FocusAfterBrowse : public OnEachSystem {};

// Alt+B, Enter in the folder browser, then typing: every letter lands in the passphrase field,
// those that are the buttons' mnemonics too (c: Cancel, b: Browse, y: Hide Typing).
TEST_P(FocusAfterBrowse, LettersTypedNextGoToThePassphrase) {
    MakeFolders(At("source"));
    sampleTree = MakeSampleTree(At("source"), Program());
    MakeFolders(At("bin"));
    ArchivePlan plan;
    plan.stub = Program();
    plan.outputStem = At("bin\\sample");
    plan.paths = {sampleTree};
    plan.passphrase = "cby bcy";
    const ArchiveFiles archive = CreateArchive(plan);
    ASSERT_FALSE(archive.executable.empty());
    ASSERT_TRUE(ReportSystem(archive.executable));

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_MENU, 'B'});
    HWND browser = run.WaitForDialog("Browse for Folder");
    ASSERT_NE(browser, nullptr) << run.VisibleCaptions();
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == browser; }, 15000));
    PressChord({VK_RETURN});
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(browser); }, 5000)) << run.VisibleCaptions();
    ASSERT_TRUE(FocusReaches(dialog, IDC_PASSPHRASE_FIELD));
    // Wine's older browser (Windows 98) opens at the desktop: the case's folder instead, as
    // a message, which moves no focus.
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("bin"));

    for (const WORD key : std::vector<WORD>{'C', 'B', 'Y', VK_SPACE, 'B', 'C', 'Y'})
        PressChord({key});
    EXPECT_FALSE(run.HasEnded()) << "a letter cancelled the run";
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_HIDE_TYPING, BM_GETCHECK, 0, 0), BST_CHECKED);
    PressChord({VK_RETURN});
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus) << run.VisibleCaptions();
    EXPECT_TRUE(SameTree(sampleTree, At("bin\\payload")));
}

INSTANTIATE_TEST_SUITE_P(BothSystems, FocusAfterBrowse, testing::ValuesIn(BothSystems), SystemName);

// --- a new output folder ---

class NewFolder : public OnEachSystem {};

// A folder that cannot be made is refused with the passphrase kept; once the folder is
// fixed, Enter alone extracts into the new folder, made with its missing parent.
TEST_P(NewFolder, IsMadeWithItsParentsAfterAFolderThatCannotBeMade) {
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::SelfContained);
    ASSERT_FALSE(archive.executable.empty());
    ASSERT_TRUE(ReportSystem(archive.executable));
    WriteText(At("in the way.txt"), "a file\r\n");

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("in the way.txt\\new"));
    TypePassphrase(dialog);
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_RETURN});
    EXPECT_TRUE(AnswerMessageBox(run, "ZEMqra", "Invalid output directory specified"));
    ASSERT_TRUE(FocusReaches(dialog, IDC_OUTPUT_DIRECTORY));

    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("new\\deeper"));
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_RETURN});  // the passphrase is still there
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus) << run.VisibleCaptions();
    EXPECT_TRUE(SameTree(sampleTree, At("new\\deeper\\payload")));
    EXPECT_EQ(ListTree(At("new"), {"deeper"}), std::vector<std::string>{});
}

// What the program says of a folder it cannot make: the system's own text for the reason.
std::string FolderFailureText(const std::string& folder, DWORD reason) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, reason, 0,
                   text, sizeof text, nullptr);
    std::string shown = text;
    while (!shown.empty() && std::strchr(".\r\n ", shown.back()) != nullptr) shown.pop_back();
    return "Could not create the output folder " + folder + ": " + shown + ".";
}

// A folder that cannot be made once the passphrase has been accepted, on a read-only disk and
// on a full one, is said so with the system's reason; the dialog comes back with the focus on
// the folder field and the passphrase kept, and the level made before the full disk's failure
// is gone. Then Enter alone extracts into a folder that can be made.
TEST_P(NewFolder, ThatCannotBeMadeIsSaidSoAndThePassphraseStays) {
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::SelfContained);
    ASSERT_FALSE(archive.executable.empty());
    ASSERT_TRUE(ReportSystem(archive.executable));
    MakeFolders(At("read-only"));
    MakeFolders(At("full"));
    const HostMount readOnly(At("read-only"), "ro,size=64k");
    if (!readOnly.whyNot().empty()) GTEST_SKIP() << readOnly.whyNot();
    const HostMount full(At("full"), "size=64k,nr_inodes=2");  // room for one folder
    if (!full.whyNot().empty()) GTEST_SKIP() << full.whyNot();

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("read-only\\new"));
    TypePassphrase(dialog);
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_RETURN});
    EXPECT_TRUE(AnswerMessageBox(run, "ZEMqra",
                                 FolderFailureText(At("read-only\\new"), ERROR_ACCESS_DENIED)));
    ASSERT_TRUE(FocusReaches(dialog, IDC_OUTPUT_DIRECTORY));
    EXPECT_EQ(IconLabelText(run.process(), GetDlgItem(dialog, IDC_PASSPHRASE_PROMPT)), EnterPrompt);

    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("full\\new\\deeper"));
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_RETURN});  // the passphrase is still there
    EXPECT_TRUE(AnswerMessageBox(run, "ZEMqra",
                                 FolderFailureText(At("full\\new\\deeper"), ERROR_DISK_FULL)));
    ASSERT_TRUE(FocusReaches(dialog, IDC_OUTPUT_DIRECTORY));
    EXPECT_FALSE(Exists(At("full\\new")));

    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("out\\fresh"));
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_RETURN});
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus) << run.VisibleCaptions();
    EXPECT_TRUE(SameTree(sampleTree, At("out\\fresh\\payload")));
}

// The new folder and its new parent are the run's own: a cancelled run removes them.
TEST_P(NewFolder, IsRemovedAgainByACancelledRun) {
    const ArchiveFiles archive = MakeLargeArchive(6);
    ASSERT_FALSE(archive.executable.empty());
    ASSERT_TRUE(ReportSystem(archive.executable));
    const std::vector<std::string> before = ListTree(folder());

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("fresh\\deeper"));
    TypePassphrase(dialog);
    ASSERT_TRUE(BringToForeground(dialog));
    PressChord({VK_RETURN});
    ASSERT_TRUE(
        WaitUntil([&] { return Exists(At("fresh\\deeper\\large\\inner\\part0.bin")); }, 20000))
        << run.VisibleCaptions();
    HWND progress = run.FindDialog(ProgressCaption);
    ASSERT_NE(progress, nullptr) << run.VisibleCaptions();
    PressButton(progress, IDCANCEL);
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
    EXPECT_FALSE(Exists(At("fresh")));
    EXPECT_EQ(ListTree(folder()), before);
}

INSTANTIATE_TEST_SUITE_P(BothSystems, NewFolder, testing::ValuesIn(BothSystems), SystemName);

}  // namespace
