/*
 * Gives each end-to-end case its own folder on the system drive and the steps most cases share:
 * making a sample archive, then driving the dialogs of the running program. Set-up checks that the
 * programs are there and empties the folder; the paths and archives of a case then lie below it.
 * The dialog helpers build on one another, waiting for the passphrase dialog to be ready before
 * anything is typed or pressed.
 */
#include "tests/e2e/e2e_fixture.h"

#include <cstdlib>

#include "resources/resource_ids.h"
#include "tests/e2e/window_control.h"
#include "tests/win/support/gui_support.h"

namespace {

std::string SystemDrive() {
    char path[MAX_PATH] = {};
    GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path, 3);
}

// Names of parameterized tests contain '/', which would split the folder name:
// BothSystems/NewFolder becomes BothSystems_NewFolder.
std::string SafeName(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == ':') c = '_';
    }
    return name;
}

}  // namespace

std::string ProgramFolder() {
    const char* configured = std::getenv("ZEMQRA_PROGRAM_DIR");
    if (configured == nullptr || *configured == '\0') return {};
    // A leading '/' marks a Unix path, which the Win32 file calls get in its Wine form.
    return WithBackslash(configured[0] == '/' ? WinePathOf(configured) : configured);
}

void EndToEndTest::SetUp() {
    ASSERT_FALSE(ProgramFolder().empty())
        << "ZEMQRA_PROGRAM_DIR is not set: it names the folder of ZEMqra.exe (CTest sets it)";
    for (const char* name : {"ZEMqra.exe", "ZEMqra-stop.exe"}) {
        ASSERT_TRUE(Exists(Program(name)))
            << Program(name) << " is missing: build the program first (bash scripts/build.sh "
            << "program), or point ZEMQRA_PROGRAM_DIR at its folder";
    }
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = SystemDrive() + "zemqra-e2e\\" +
              SafeName(std::string(info->test_suite_name()) + "." + info->name()) + "\\";
    // A failed run leaves its folder behind, and its old files would show up in this run's
    // listings.
    RemoveTree(folder_.substr(0, folder_.size() - 1));
    MakeFolders(folder_.substr(0, folder_.size() - 1));
    ASSERT_TRUE(Exists(folder_)) << folder_;
}

void EndToEndTest::TearDown() {
    // After a failure the files stay for inspection. This also covers a SetUp that failed before
    // folder_ was set.
    if (!HasFailure()) RemoveTree(folder_.substr(0, folder_.size() - 1));
}

std::string EndToEndTest::At(const std::string& relative) const { return folder_ + relative; }

// Keeps the source tree in sampleTree, so that a test can compare it with what the program
// extracts. `place` is relative to the case's folder.
ArchiveFiles EndToEndTest::MakeSampleArchive(const std::string& place, Layout layout,
                                             const char* stub) {
    MakeFolders(At("source"));
    sampleTree = MakeSampleTree(At("source"), Program());
    MakeFolders(At(place));
    ArchivePlan plan;
    plan.stub = Program(stub);
    plan.outputStem = At(place + "\\sample");
    plan.layout = layout;
    plan.paths = {sampleTree};
    return CreateArchive(plan);
}

HWND WaitForPassphraseDialog(const RunningProgram& run, const char* caption) {
    HWND dialog = run.WaitForDialog(caption);
    if (dialog == nullptr) return nullptr;
    HWND prompt = GetDlgItem(dialog, IDC_PASSPHRASE_PROMPT);
    // The dialog can be visible before its prompt is filled in. The outcome of this wait is not
    // checked, so the dialog is returned either way.
    WaitUntil([&] { return IconLabelText(run.process(), prompt) == EnterPrompt; });
    SendMessageA(dialog, WM_NULL, 0, 0);  // the opening has returned to the message loop
    return dialog;
}

void SubmitPassphrase(HWND dialog, const std::u16string& passphrase) {
    TypeUnits(GetDlgItem(dialog, IDC_PASSPHRASE_FIELD), passphrase);
    PressButton(dialog, IDOK);
}

// Returns once OK has been pressed; success says nothing about the extraction, whose end the
// caller waits for.
testing::AssertionResult StartInto(const RunningProgram& run, const std::string& folder) {
    HWND dialog = WaitForPassphraseDialog(run);
    if (dialog == nullptr) {
        return testing::AssertionFailure() << "no passphrase dialog; " << run.VisibleCaptions();
    }
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, folder);
    SubmitPassphrase(dialog, SamplePassphraseUnits);
    return testing::AssertionSuccess();
}

testing::AssertionResult AnswerMessageBox(const RunningProgram& run, const std::string& caption,
                                          const std::string& message) {
    HWND box = run.WaitForDialog(caption.c_str());
    if (box == nullptr) {
        return testing::AssertionFailure()
               << "no message box '" << caption << "'; visible: " << run.VisibleCaptions();
    }
    // The text is read first, because the box is gone once OK is pressed. The button is pressed
    // even when the text is wrong, so that the program is not left waiting behind the box.
    const std::string shown = MessageBoxText(box);
    PressButton(box, IDOK);
    if (shown != message) {
        return testing::AssertionFailure() << "'" << caption << "' says '" << shown << "'";
    }
    return testing::AssertionSuccess();
}
