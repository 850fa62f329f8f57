// The whole program as a user runs it: an archive made by `qra create` from a real tree,
// opened by double-click (its own folder as working folder), the passphrase typed, OK; the tree
// comes out byte for byte, in the executable's folder or in one the user typed.
#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/window_control.h"
#include "tests/win/support/gui_support.h"

namespace {

struct RoundTripCase {
    const char* name;
    Layout layout;
    const char* program;
    bool typedFolder;  // else the default: the executable's own folder
};

class RoundTrip : public EndToEndTest, public testing::WithParamInterface<RoundTripCase> {};

std::vector<std::string> ArchiveNames(Layout layout) {
    if (layout == Layout::Decoder) return {"sample.decoder.qra.exe", "sample.qra.exe"};
    return {"sample.qra.exe"};
}

TEST_P(RoundTrip, ExtractsTheTreeByteForByte) {
    const RoundTripCase& c = GetParam();
    const ArchiveFiles archive = MakeSampleArchive("bin", c.layout, c.program);
    ASSERT_FALSE(archive.executable.empty());
    const std::string target = c.typedFolder ? At("typed folder") : At("bin");
    MakeFolders(target);

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    EXPECT_EQ(ControlText(dialog, IDC_OUTPUT_DIRECTORY), At("bin\\"));
    if (c.typedFolder) SetControlText(dialog, IDC_OUTPUT_DIRECTORY, target);
    SubmitPassphrase(dialog, SamplePassphraseUnits);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    EXPECT_TRUE(SameTree(sampleTree, target + "\\payload"));
    // Nothing else was written: the archive's own folder holds what it held before.
    EXPECT_EQ(ListTree(At("bin"), {"payload"}), ArchiveNames(c.layout));
    if (c.typedFolder) {
        EXPECT_EQ(ListTree(target, {"payload"}), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothLayoutsAndPrograms, RoundTrip,
    testing::Values(
        RoundTripCase{"SelfContainedIntoItsFolder", Layout::SelfContained, "ZEMqra.exe", false},
        RoundTripCase{"DecoderIntoItsFolder", Layout::Decoder, "ZEMqra.exe", false},
        RoundTripCase{"SelfContainedIntoTypedFolder", Layout::SelfContained, "ZEMqra.exe", true},
        RoundTripCase{"DecoderIntoTypedFolder", Layout::Decoder, "ZEMqra.exe", true},
        RoundTripCase{"StopFormSelfContainedIntoItsFolder", Layout::SelfContained,
                      "ZEMqra-stop.exe", false},
        RoundTripCase{"StopFormDecoderIntoTypedFolder", Layout::Decoder, "ZEMqra-stop.exe", true}),
    [](const testing::TestParamInfo<RoundTripCase>& param) { return param.param.name; });

// The folder browser of the passphrase dialog, driven through its tree: the chosen folder
// lands in the field and receives the tree; a cancelled browse puts the field back.
class FolderBrowser : public EndToEndTest {
   protected:
    // The case folder's path as the browser's tree shows it, from below the desktop.
    std::vector<std::string> TreePathOf(const std::string& relative) const {
        std::vector<std::string> names = {"My Computer", folder().substr(0, 2)};
        std::string rest = folder().substr(3) + relative;
        for (std::size_t start = 0; start < rest.size();) {
            std::size_t end = rest.find('\\', start);
            if (end == std::string::npos) end = rest.size();
            if (end > start) names.push_back(rest.substr(start, end - start));
            start = end + 1;
        }
        return names;
    }
};

constexpr char BrowserCaption[] = "Browse for Folder";

TEST_F(FolderBrowser, ChosenFolderReceivesTheTree) {
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::SelfContained);
    ASSERT_FALSE(archive.executable.empty());
    MakeFolders(At("chosen"));

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    PressButton(dialog, IDC_BROWSE);
    HWND browser = run.WaitForDialog(BrowserCaption);
    ASSERT_NE(browser, nullptr) << run.VisibleCaptions();
    EXPECT_TRUE(WaitUntil([&] {
        return ControlText(browser, 0x3742) == "Please choose the output directory";
    })) << "the browser's title line";
    HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    ASSERT_TRUE(SelectTreePath(run.process(), tree, TreePathOf("chosen")));
    PressButton(browser, IDOK);
    EXPECT_TRUE(WaitUntil([&] {
        return ControlText(dialog, IDC_OUTPUT_DIRECTORY) == At("chosen");
    })) << ControlText(dialog, IDC_OUTPUT_DIRECTORY);

    SubmitPassphrase(dialog, SamplePassphraseUnits);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);
    EXPECT_TRUE(SameTree(sampleTree, At("chosen\\payload")));
    EXPECT_EQ(ListTree(At("bin")), std::vector<std::string>{"sample.qra.exe"});
}

TEST_F(FolderBrowser, CancelPutsBackTheStoredFolder) {
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::SelfContained);
    ASSERT_FALSE(archive.executable.empty());

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("typed but not confirmed"));
    PressButton(dialog, IDC_BROWSE);
    HWND browser = run.WaitForDialog(BrowserCaption);
    ASSERT_NE(browser, nullptr) << run.VisibleCaptions();
    PressButton(browser, IDCANCEL);
    EXPECT_TRUE(WaitUntil([&] { return ControlText(dialog, IDC_OUTPUT_DIRECTORY) == At("bin\\"); }))
        << ControlText(dialog, IDC_OUTPUT_DIRECTORY);

    SubmitPassphrase(dialog, SamplePassphraseUnits);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);
    EXPECT_TRUE(SameTree(sampleTree, At("bin\\payload")));
}

}  // namespace
