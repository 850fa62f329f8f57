// The passphrase dialog's answers and the user's ways out: a wrong passphrase is refused in
// the dialog and the right one still works, a pasted one is never taken; Cancel before and
// during the extraction leaves the disk as it was.
#include <windows.h>
#include <gtest/gtest.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/reported_windows_version.h"
#include "tests/e2e/window_control.h"
#include "tests/win/support/clipboard_text.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/real_input.h"

namespace {

class Passphrase : public EndToEndTest {};

TEST_F(Passphrase, WrongOneIsRefusedInTheDialogThenTheRightOneExtracts) {
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::SelfContained);
    ASSERT_FALSE(archive.executable.empty());

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    // The same letters without the umlauts: the check sees the bytes, not the look.
    SubmitPassphrase(dialog, u"Grusse aus Zurich, 42!");
    HWND prompt = GetDlgItem(dialog, IDC_PASSPHRASE_PROMPT);
    EXPECT_TRUE(WaitUntil([&] { return IconLabelText(run.process(), prompt) == WrongPrompt; }))
        << IconLabelText(run.process(), prompt);
    EXPECT_EQ(run.FindDialog(PassphraseCaption), dialog);
    EXPECT_EQ(ListTree(At("bin")), std::vector<std::string>{"sample.qra.exe"});

    SubmitPassphrase(dialog, SamplePassphraseUnits);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);
    EXPECT_TRUE(SameTree(sampleTree, At("bin\\payload")));
}

// The right passphrase on the clipboard and a paste key pressed in the field, or a right
// click on it, for real: the field takes nothing, says so in the dialog for a few seconds and
// never reads the clipboard (offered by delayed rendering, so that a read would show here), and
// the control underneath is never left holding it, so OK finds the passphrase wrong and nothing
// is extracted. On the NT family over the rich edit, and on Windows 95 over the plain edit of
// template 104.
struct PasteCase {
    const char* name;
    const char* windowsVersion;  // empty: the prefix's own, of the NT family
    const char* caption;
    std::vector<WORD> keys;  // none: a right click on the field
};

void PrintTo(const PasteCase& c, std::ostream* out) { *out << c.name; }

constexpr char PasteNote[] = "Pasting is turned off in this field; type the passphrase.";
constexpr char CapsLockNote[] = "Note: Caps Lock is down. Passphrases are case-sensitive.";

class PastedPassphrase : public EndToEndTest, public testing::WithParamInterface<PasteCase> {};

TEST_P(PastedPassphrase, IsNotTakenIsSaidSoAndNeverLandsInTheControlUnderneath) {
    const PasteCase& c = GetParam();
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::SelfContained);
    ASSERT_FALSE(archive.executable.empty());
    const ReportedWindowsVersion version(archive.executable, c.windowsVersion);
    ASSERT_TRUE(version.ok());
    ClipboardOnRequest clipboard{std::u16string(SamplePassphraseUnits)};
    ASSERT_TRUE(clipboard.offered());

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run, c.caption);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    HWND field = GetDlgItem(dialog, IDC_PASSPHRASE_FIELD);
    HWND note = GetDlgItem(dialog, IDC_CAPS_LOCK_NOTE);
    EXPECT_EQ(ClassName(field), *c.windowsVersion == 0 ? "RichEdit20A" : "Edit");
    SetForegroundWindow(dialog);
    ASSERT_TRUE(PumpMessagesUntil([&] { return GetForegroundWindow() == dialog; }));
    ASSERT_EQ(FocusOfThreadOf(dialog), field);
    ASSERT_TRUE(PumpMessagesUntil([&] { return CaretIn(field).x == 1; }));

    if (c.keys.empty()) {
        RightClickOn(field);
    } else {
        PressChord(c.keys);
    }
    EXPECT_TRUE(PumpMessagesUntil([&] {
        return IsWindowVisible(note) && IconLabelText(run.process(), note) == PasteNote;
    })) << IconLabelText(run.process(), note);
    // A letter moves the caret on and Backspace brings it back: once it is back, the program
    // has also handled the paste, which came before them.
    PressChord({'X'});
    ASSERT_TRUE(PumpMessagesUntil([&] { return CaretIn(field).x > 1; }));
    PressChord({VK_BACK});
    ASSERT_TRUE(PumpMessagesUntil([&] { return CaretIn(field).x == 1; }));
    EXPECT_EQ(UnderlyingFieldText(run.process(), field), "");
    // After a few seconds the line is the Caps Lock note's again, shown as the key has it.
    EXPECT_TRUE(PumpMessagesUntil(
        [&] { return IconLabelText(run.process(), note) == CapsLockNote; }, 10000))
        << IconLabelText(run.process(), note);
    EXPECT_EQ(IsWindowVisible(note) != FALSE, (GetKeyState(VK_CAPITAL) & 1) != 0);

    PressChord({VK_RETURN});
    HWND prompt = GetDlgItem(dialog, IDC_PASSPHRASE_PROMPT);
    EXPECT_TRUE(PumpMessagesUntil([&] {
        return IconLabelText(run.process(), prompt) == WrongPrompt;
    })) << IconLabelText(run.process(), prompt);
    EXPECT_EQ(UnderlyingFieldText(run.process(), field), "");
    EXPECT_EQ(ListTree(At("bin")), std::vector<std::string>{"sample.qra.exe"});
    PressButton(dialog, IDCANCEL);
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
    EXPECT_EQ(ListTree(At("bin")), std::vector<std::string>{"sample.qra.exe"});
    EXPECT_FALSE(clipboard.asked()) << "the program read the clipboard";

    // The watch sees a read: another thread of this process reads the clipboard.
    std::thread reader([] { ClipboardText(); });
    EXPECT_TRUE(PumpMessagesUntil([&] { return clipboard.asked(); }));
    reader.join();
}

INSTANTIATE_TEST_SUITE_P(
    NtAndWindows95, PastedPassphrase,
    testing::Values(PasteCase{"CtrlV", "", PassphraseCaption, {VK_CONTROL, 'V'}},
                    PasteCase{"ShiftInsert", "", PassphraseCaption, {VK_SHIFT, VK_INSERT}},
                    PasteCase{"RightClick", "", PassphraseCaption, {}},
                    PasteCase{"Windows95CtrlV", "win95", "Dialog", {VK_CONTROL, 'V'}},
                    PasteCase{"Windows95ShiftInsert", "win95", "Dialog", {VK_SHIFT, VK_INSERT}},
                    PasteCase{"Windows95RightClick", "win95", "Dialog", {}}),
    [](const testing::TestParamInfo<PasteCase>& param) { return param.param.name; });

// Cancel, and the close box, end the run before anything is written.
struct LeaveDialogCase {
    const char* name;
    void (*leave)(HWND dialog);
};

class LeavePassphraseDialog : public EndToEndTest,
                              public testing::WithParamInterface<LeaveDialogCase> {};

TEST_P(LeavePassphraseDialog, EndsTheRunWithNothingWritten) {
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::Decoder);
    ASSERT_FALSE(archive.executable.empty());

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    TypeUnits(GetDlgItem(dialog, IDC_PASSPHRASE_FIELD), SamplePassphraseUnits);
    GetParam().leave(dialog);
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
    EXPECT_EQ(ListTree(At("bin")),
              (std::vector<std::string>{"sample.decoder.qra.exe", "sample.qra.exe"}));
}

INSTANTIATE_TEST_SUITE_P(
    CancelOrClose, LeavePassphraseDialog,
    testing::Values(LeaveDialogCase{"CancelButton", [](HWND d) { PressButton(d, IDCANCEL); }},
                    LeaveDialogCase{"CloseBox",
                                    [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const testing::TestParamInfo<LeaveDialogCase>& param) { return param.param.name; });

// Cancel in the progress dialog while a large archive is being written: the run stops at its
// next step and everything it created goes again.
class ProgressCancel : public EndToEndTest {};

constexpr int LargeFileCount = 6;
constexpr std::size_t LargeFileBytes = 8u << 20;

TEST_F(ProgressCancel, DuringALargeExtractionLeavesNothing) {
    const std::string tree = At("source\\large");
    MakeFolders(tree + "\\inner");
    for (int i = 0; i < LargeFileCount; ++i) {
        WriteBytes(tree + "\\inner\\part" + std::to_string(i) + ".bin",
                   NoiseBytes(static_cast<uint32_t>(100 + i), LargeFileBytes));
    }
    MakeFolders(At("bin"));
    ArchivePlan plan;
    plan.stub = Program();
    plan.outputStem = At("bin\\large");
    plan.paths = {tree};
    plan.level = 0;  // stored: quick to make, and as long to decrypt as ever
    const ArchiveFiles archive = CreateArchive(plan);
    ASSERT_FALSE(archive.executable.empty());
    MakeFolders(At("out"));
    WriteText(At("out\\kept.txt"), "was here before\r\n");

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("out"));
    SubmitPassphrase(dialog, SamplePassphraseUnits);

    // Once the first part is being written, the user presses Cancel.
    ASSERT_TRUE(WaitUntil([&] { return Exists(At("out\\large\\inner\\part0.bin")); }, 20000))
        << run.VisibleCaptions();
    HWND progress = run.FindDialog(ProgressCaption);
    ASSERT_NE(progress, nullptr) << run.VisibleCaptions();
    const LRESULT percentAtCancel =
        SendMessageA(GetDlgItem(progress, IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0);
    PressButton(progress, IDCANCEL);
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);

    EXPECT_LT(percentAtCancel, 50);
    EXPECT_EQ(ListTree(At("out")), std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(ListTree(At("bin")), std::vector<std::string>{"large.qra.exe"});
}

}  // namespace
