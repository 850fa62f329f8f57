// Runs that cannot succeed: each shows its message, leaves nothing behind, and exits with 1.
#include <windows.h>
#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/window_control.h"

namespace {

constexpr char DecodingError[] = "Error decoding file";
constexpr char OverLengthMessage[] =
    "Filename exceeds maximum length.\nTry decrypting to the root of a volume.";

// --- the archive cannot be located: the message comes before any dialog ---

class LocationFailure;

// The executable to run, and the caption its message must have.
using Prepared = std::pair<std::string, std::string>;

struct LocationCase {
    const char* name;
    Prepared (*prepare)(LocationFailure& test);  // fills At("bin")
    const char* message;
};

class LocationFailure : public EndToEndTest, public testing::WithParamInterface<LocationCase> {
   public:
    using EndToEndTest::At;
    using EndToEndTest::MakeSampleArchive;
    using EndToEndTest::Program;
};

TEST_P(LocationFailure, ShowsItsMessageAndWritesNothing) {
    const auto [executable, caption] = GetParam().prepare(*this);
    ASSERT_FALSE(executable.empty());
    const std::vector<std::string> before = ListTree(At("bin"));

    RunningProgram run(executable);
    EXPECT_TRUE(AnswerMessageBox(run, caption, GetParam().message));
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
    EXPECT_EQ(run.FindDialog(PassphraseCaption), nullptr);
    EXPECT_EQ(ListTree(At("bin")), before);
}

Prepared PlainExecutable(LocationFailure& t) {
    MakeFolders(t.At("bin"));
    const std::string plain = t.At("bin\\plain.exe");
    CopyFileA(t.Program().c_str(), plain.c_str(), FALSE);
    return {plain, "ZEM Error"};
}

Prepared DecoderWithoutDataFile(LocationFailure& t) {
    const ArchiveFiles archive = t.MakeSampleArchive("bin", Layout::Decoder);
    DeleteFileA(archive.dataFile.c_str());
    return {archive.executable, archive.dataFile};
}

Prepared DecoderWithoutItsSuffix(LocationFailure& t) {
    const ArchiveFiles archive = t.MakeSampleArchive("bin", Layout::Decoder);
    const std::string renamed = t.At("bin\\sample.exe");
    MoveFileA(archive.executable.c_str(), renamed.c_str());
    return {renamed, "ZEM Error"};
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LocationFailure,
    testing::Values(
        LocationCase{"NotAnArchive", PlainExecutable, "This is not a valid ZEM QRA file!"},
        LocationCase{"DecoderWithoutDataFile", DecoderWithoutDataFile,
                     "Error: Could not open the file for reading."},
        LocationCase{"DecoderWithoutItsSuffix", DecoderWithoutItsSuffix,
                     "Error: This executable is a decoder without the .decoder.qra.exe suffix."}),
    [](const testing::TestParamInfo<LocationCase>& param) { return param.param.name; });

// --- the extraction fails part-way: the message, then everything created goes again ---

class DamagedArchive : public EndToEndTest, public testing::WithParamInterface<Layout> {};

TEST_P(DamagedArchive, ShowsTheDecodingErrorAndLeavesNothing) {
    // The sample tree, then noise whose end no longer decrypts: by then the whole tree has
    // been written, and it all goes again.
    MakeFolders(At("source"));
    const std::string tree = MakeSampleTree(At("source"), Program());
    WriteBytes(At("source\\tail.bin"), NoiseBytes(5, 400000));
    MakeFolders(At("bin"));
    ArchivePlan plan;
    plan.stub = Program();
    plan.outputStem = At("bin\\sample");
    plan.layout = GetParam();
    plan.paths = {tree, At("source\\tail.bin")};
    const ArchiveFiles archive = CreateArchive(plan);
    ASSERT_FALSE(archive.executable.empty());
    const std::string dataFile = archive.dataFile.empty() ? archive.executable : archive.dataFile;
    DamageArchiveData(dataFile, 0.97);
    // Folders of the tree that the user had already are the user's: they stay.
    MakeFolders(At("bin\\payload\\empty folder"));
    const std::vector<std::string> before = ListTree(At("bin"));

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SubmitPassphrase(dialog, SamplePassphraseUnits);
    // Captioned with the file that holds the data.
    EXPECT_TRUE(AnswerMessageBox(run, dataFile, DecodingError));
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
    EXPECT_EQ(ListTree(At("bin")), before);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, DamagedArchive,
                         testing::Values(Layout::SelfContained, Layout::Decoder),
                         [](const testing::TestParamInfo<Layout>& param) {
                             return param.param == Layout::Decoder ? "Decoder" : "SelfContained";
                         });

class OverLongPath : public EndToEndTest {};

TEST_F(OverLongPath, ShowsTheLengthMessageAndLeavesTheFolderAsItWas) {
    const std::string longName(60, 'n');
    MakeFolders(At("source\\payload"));
    WriteText(At("source\\payload\\" + longName + ".txt"), "far down\r\n");
    MakeFolders(At("bin"));
    ArchivePlan plan;
    plan.stub = Program();
    plan.outputStem = At("bin\\long");
    plan.paths = {At("source\\payload")};
    const ArchiveFiles archive = CreateArchive(plan);
    ASSERT_FALSE(archive.executable.empty());
    // A folder whose path leaves room for "payload" but not for the file inside it.
    std::string deep = At("deep");
    while (deep.size() < 200) deep += "\\" + std::string(30, 'd');
    MakeFolders(deep);
    ASSERT_TRUE(Exists(deep)) << deep;
    ASSERT_GE(deep.size() + 1 + 8 + longName.size() + 4, 260u);

    RunningProgram run(archive.executable);
    HWND dialog = WaitForPassphraseDialog(run);
    ASSERT_NE(dialog, nullptr) << run.VisibleCaptions();
    SetControlText(dialog, IDC_OUTPUT_DIRECTORY, deep);
    SubmitPassphrase(dialog, SamplePassphraseUnits);
    // Captioned with the record's name.
    EXPECT_TRUE(AnswerMessageBox(run, "payload\\" + longName + ".txt", OverLengthMessage));
    EXPECT_EQ(run.WaitForExit(), FailureExitStatus);
    EXPECT_EQ(ListTree(deep), std::vector<std::string>{});
}

}  // namespace
