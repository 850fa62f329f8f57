// The download's mark travels: an archive with a Zone.Identifier stream gives every file it
// extracts the same stream, through the program and through qra. Under Wine a stream is a
// file of its own, "NAME:Zone.Identifier" beside NAME, and the listings show it.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/window_control.h"
#include "tests/win/support/gui_support.h"
#include "tools/qra/commands.h"
#include "tools/qra/options.h"

namespace {

constexpr char MarkSuffix[] = ":Zone.Identifier";
constexpr char DecodingError[] = "Error decoding file";
const std::string InternetZone = "[ZoneTransfer]\r\nZoneId=3\r\n";

std::string MarkOf(const std::string& path) { return path + MarkSuffix; }

// A listing with each file's mark beside it; folders have none.
std::vector<std::string> WithMarks(const std::vector<std::string>& listing) {
    std::vector<std::string> marked;
    for (const std::string& entry : listing) {
        marked.push_back(entry);
        if (entry.back() != '/') marked.push_back(entry + MarkSuffix);
    }
    std::sort(marked.begin(), marked.end());
    return marked;
}

std::vector<std::string> Sorted(std::vector<std::string> listing) {
    std::sort(listing.begin(), listing.end());
    return listing;
}

// Every file of the tree at `expected` came out at `actual` with `mark`, every folder unmarked.
testing::AssertionResult SameTreeMarked(const std::string& expected, const std::string& actual,
                                        const std::string& mark) {
    const std::vector<std::string> files = ListTree(expected);
    if (Sorted(ListTree(actual)) != WithMarks(files)) {
        return testing::AssertionFailure() << actual << " is not the tree with a mark per file";
    }
    for (const std::string& entry : files) {
        if (entry.back() == '/') continue;
        std::string relative = entry;
        std::replace(relative.begin(), relative.end(), '/', '\\');
        if (ReadFileBytes(actual + "\\" + relative) != ReadFileBytes(expected + "\\" + relative)) {
            return testing::AssertionFailure() << relative << " differs";
        }
        if (ReadText(MarkOf(actual + "\\" + relative)) != mark) {
            return testing::AssertionFailure() << relative << " has another mark";
        }
    }
    return testing::AssertionSuccess();
}

enum class MarkOn { Nothing, DataFile, Executable };

struct MarkCase {
    const char* name;
    Layout layout;
    const char* program;
    MarkOn markOn;
};

class ZoneMark : public EndToEndTest, public testing::WithParamInterface<MarkCase> {
   protected:
    // Gives the file the case names its mark; returns the archive's folder listing after it.
    std::vector<std::string> MarkArchive(const ArchiveFiles& archive, MarkOn markOn) {
        const std::string dataFile =
            archive.dataFile.empty() ? archive.executable : archive.dataFile;
        if (markOn == MarkOn::DataFile) WriteText(MarkOf(dataFile), InternetZone);
        if (markOn == MarkOn::Executable) WriteText(MarkOf(archive.executable), InternetZone);
        return ListTree(At("bin"));
    }
};

TEST_P(ZoneMark, EveryExtractedFileCarriesTheArchivesMark) {
    const MarkCase& c = GetParam();
    const ArchiveFiles archive = MakeSampleArchive("bin", c.layout, c.program);
    ASSERT_FALSE(archive.executable.empty());
    const std::vector<std::string> archiveFolder = MarkArchive(archive, c.markOn);

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SubmitPassphrase(dialog, SamplePassphraseUnits);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    if (c.markOn == MarkOn::Nothing) {
        EXPECT_TRUE(SameTree(sampleTree, At("bin\\payload")));
    } else {
        EXPECT_TRUE(SameTreeMarked(sampleTree, At("bin\\payload"), InternetZone));
    }
    EXPECT_EQ(ListTree(At("bin"), {"payload"}), archiveFolder);
}

INSTANTIATE_TEST_SUITE_P(
    BothLayouts, ZoneMark,
    testing::Values(
        MarkCase{"SelfContainedMarked", Layout::SelfContained, "ZEMqra.exe", MarkOn::DataFile},
        MarkCase{"SelfContainedUnmarked", Layout::SelfContained, "ZEMqra.exe", MarkOn::Nothing},
        MarkCase{"DecoderDataFileMarked", Layout::Decoder, "ZEMqra.exe", MarkOn::DataFile},
        MarkCase{"DecoderOnlyTheDecoderMarked", Layout::Decoder, "ZEMqra.exe", MarkOn::Executable},
        MarkCase{"DecoderUnmarked", Layout::Decoder, "ZEMqra.exe", MarkOn::Nothing},
        MarkCase{"StopFormDecoderDataFileMarked", Layout::Decoder, "ZEMqra-stop.exe",
                 MarkOn::DataFile}),
    [](const testing::TestParamInfo<MarkCase>& param) { return param.param.name; });

// A run that fails takes back its files and their marks: the folders are as they were.
class ZoneMarkOfAFailedRun : public ZoneMark {};

TEST_P(ZoneMarkOfAFailedRun, LeavesNoMarkBehind) {
    const MarkCase& c = GetParam();
    // The sample tree, then noise whose end no longer decrypts: by then every file of the tree
    // has been written and marked.
    MakeFolders(At("source"));
    sampleTree = MakeSampleTree(At("source"), Program());
    WriteBytes(At("source\\tail.bin"), NoiseBytes(5, 400000));
    MakeFolders(At("bin"));
    ArchivePlan plan;
    plan.stub = Program(c.program);
    plan.outputStem = At("bin\\sample");
    plan.layout = c.layout;
    plan.paths = {sampleTree, At("source\\tail.bin")};
    const ArchiveFiles archive = CreateArchive(plan);
    ASSERT_FALSE(archive.executable.empty());
    const std::string dataFile = archive.dataFile.empty() ? archive.executable : archive.dataFile;
    DamageArchiveData(dataFile, 0.97);
    const std::vector<std::string> before = MarkArchive(archive, c.markOn);

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SubmitPassphrase(dialog, SamplePassphraseUnits);
    EXPECT_TRUE(AnswerMessageBox(run, dataFile, DecodingError));
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
    EXPECT_EQ(ListTree(At("bin")), before);
}

INSTANTIATE_TEST_SUITE_P(
    BothLayouts, ZoneMarkOfAFailedRun,
    testing::Values(MarkCase{"SelfContained", Layout::SelfContained, "ZEMqra.exe",
                             MarkOn::DataFile},
                    MarkCase{"Decoder", Layout::Decoder, "ZEMqra.exe", MarkOn::DataFile}),
    [](const testing::TestParamInfo<MarkCase>& param) { return param.param.name; });

// A file saved under another name in the Save-As dialog of a clash is marked there; the user's
// file that kept its name is left as it was, unmarked.
class ZoneMarkOfANewName : public EndToEndTest {};

TEST_F(ZoneMarkOfANewName, FileSavedUnderAnotherNameIsMarked) {
    MakeFolders(At("source"));
    WriteText(At("source\\report.txt"), "from the archive\r\n");
    MakeFolders(At("bin"));
    ArchivePlan plan;
    plan.stub = Program();
    plan.outputStem = At("bin\\clash");
    plan.paths = {At("source\\report.txt")};
    const ArchiveFiles archive = CreateArchive(plan);
    ASSERT_FALSE(archive.executable.empty());
    WriteText(MarkOf(archive.executable), InternetZone);
    MakeFolders(At("out"));
    WriteText(At("out\\report.txt"), "the user's\r\n");

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, At("out"));
    SubmitPassphrase(dialog, SamplePassphraseUnits);
    HWND saveAs = run.WaitForDialog(SaveAsCaption);
    ASSERT_NE(saveAs, nullptr) << run.VisibleCaptions();
    ASSERT_TRUE(WaitUntil([&] { return TextOf(SaveDialogNameField(saveAs)) == "report.txt"; }));
    SetTextOf(SaveDialogNameField(saveAs), "summary.txt");
    PressButton(saveAs, IDOK);
    EXPECT_EQ(run.WaitForExit(), SuccessExitStatus);

    EXPECT_EQ(
        Sorted(ListTree(At("out"))),
        (std::vector<std::string>{"report.txt", "summary.txt", "summary.txt:Zone.Identifier"}));
    EXPECT_EQ(ReadText(At("out\\summary.txt")), "from the archive\r\n");
    EXPECT_EQ(ReadText(MarkOf(At("out\\summary.txt"))), InternetZone);
    EXPECT_EQ(ReadText(At("out\\report.txt")), "the user's\r\n");
}

// qra on Windows takes the mark along as the program does.
class ZoneMarkThroughQra : public EndToEndTest {};

TEST_F(ZoneMarkThroughQra, ExtractCopiesTheMark) {
    const ArchiveFiles archive = MakeSampleArchive("bin", Layout::Decoder);
    ASSERT_FALSE(archive.executable.empty());
    WriteText(MarkOf(archive.dataFile), InternetZone);
    WriteText(At("passphrase"), std::string(SamplePassphrase) + "\n");
    MakeFolders(At("out"));
    Options options;
    options.command = Command::Extract;
    options.directory = At("out");
    options.passphraseFile = At("passphrase");
    options.paths = {archive.executable};
    ASSERT_EQ(RunExtract(options), ExitSuccess);
    EXPECT_TRUE(SameTreeMarked(sampleTree, At("out\\payload"), InternetZone));
}

}  // namespace
