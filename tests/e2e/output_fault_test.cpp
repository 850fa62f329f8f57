// Faults of the output folder through the real program: the user's things in the way of the
// archive's files, a disk that fills up, and a disk that takes nothing. Each run extracts
// exactly the archive's tree or ends with a clear message (or the user's cancel), and leaves
// every folder as it was, the user's things included.
#include <windows.h>
#include <gtest/gtest.h>

#include "tests/e2e/fault_run.h"
#include "tests/e2e/host_mount.h"

namespace {

// --- the user's things in the way ---

class ThingInTheWay;

struct ObstacleCase {
    const char* name;
    void (*prepare)(ThingInTheWay& test);  // puts the obstacle into At("out")
    ClashAnswer clash;
    bool lateFailure;  // the archive's check value is damaged: the run fails at its very end
    Expected expected;
    // Where the system lets the owner write a read-only file all the same (root under Wine),
    // the user's agreement replaces it like any other.
    Expected expectedWhereReadOnlyIsIgnored;
};

void PrintTo(const ObstacleCase& c, std::ostream* out) { *out << c.name; }

class ThingInTheWay : public FaultRunTest, public testing::WithParamInterface<ObstacleCase> {
   public:
    using FaultRunTest::At;
};

// Whether a read-only file refuses to be opened for writing here.
bool ReadOnlyKeepsWritersOut(const std::string& probe) {
    WriteText(probe, "probe");
    SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    RemoveTree(probe);
    return file == INVALID_HANDLE_VALUE;
}

TEST_P(ThingInTheWay, IsAskedAboutAndKeptAsItWas) {
    const ObstacleCase& c = GetParam();
    const ArchiveFiles archive = PlaceArchive(Layout::SelfContained);
    ASSERT_FALSE(HasFailure());
    if (c.lateFailure) {
        std::vector<uint8_t> bytes = ReadFileBytes(archive.executable);
        const DataRegion region = RegionOf(bytes);
        bytes[region.dataOffset + static_cast<std::size_t>(region.dataLength) - 1] ^= 0x10;
        WriteBytes(archive.executable, bytes);
    }
    const bool readOnlyHolds = ReadOnlyKeepsWritersOut(At("probe.txt"));
    c.prepare(*this);
    RunAndCheck(archive, At("out"), readOnlyHolds ? c.expected : c.expectedWhereReadOnlyIsIgnored,
                c.clash);
}

// A folder of the user's has the name of one of the archive's files.
void FolderWhereAFileGoes(ThingInTheWay& t) {
    MakeFolders(t.At("out\\payload\\data\\noise.bin"));
    WriteText(t.At("out\\payload\\data\\noise.bin\\inside.txt"), "the user's\r\n");
}

// The user's own leaf.bin, read-only. The archive's comes early, before most of the data: a
// damaged end of the archive shows only once it has been replaced.
void ReadOnlyFileInTheWay(ThingInTheWay& t) {
    MakeFolders(t.At("out\\payload\\data\\deep"));
    const std::string leaf = t.At("out\\payload\\data\\deep\\leaf.bin");
    WriteText(leaf, "the user's read-only leaf\r\n");
    SetFileAttributesA(leaf.c_str(), FILE_ATTRIBUTE_READONLY);
}

// A file of the user's where the archive's empty folder goes: the folder cannot be made, and
// the run stops naming it rather than leave it out.
void FileWhereAnEmptyFolderGoes(ThingInTheWay& t) {
    MakeFolders(t.At("out\\payload"));
    WriteText(t.At("out\\payload\\empty folder"), "the user's\r\n");
}

const Expected Cancelled{Ending::ClashCancelled, "", ""};
const Expected FolderNotMade{Ending::Message, "<out>payload\\empty folder", DecodingErrorText};
// Overwrite is agreed, the file refuses, and the dialog asks again.
const Expected CannotReplace{Ending::ClashCancelled, CannotReplaceCaption,
                             "<out>payload\\data\\deep\\leaf.bin"};

INSTANTIATE_TEST_SUITE_P(
    Obstacles, ThingInTheWay,
    testing::Values(ObstacleCase{"FolderCancelled", FolderWhereAFileGoes, ClashAnswer::Cancel,
                                 false, Cancelled, Cancelled},
                    ObstacleCase{"ReadOnlyFileCancelled", ReadOnlyFileInTheWay, ClashAnswer::Cancel,
                                 false, Cancelled, Cancelled},
                    ObstacleCase{"FileWhereAnEmptyFolderGoes", FileWhereAnEmptyFolderGoes,
                                 ClashAnswer::Cancel, false, FolderNotMade, FolderNotMade},
                    ObstacleCase{"ReadOnlyFileOverwrite",
                                 ReadOnlyFileInTheWay,
                                 ClashAnswer::KeepTheName,
                                 false,
                                 CannotReplace,
                                 {Ending::Overwritten, "", ""}},
                    // Replaced, then put back, still read-only.
                    ObstacleCase{"ReadOnlyFileOverwriteThenLateFailure",
                                 ReadOnlyFileInTheWay,
                                 ClashAnswer::KeepTheName,
                                 true,
                                 CannotReplace,
                                 {Ending::Message, "<data>", DecodingErrorText}}),
    [](const testing::TestParamInfo<ObstacleCase>& param) { return param.param.name; });

// --- disks that Windows cannot make: a small tmpfs, full at several levels, and a read-only
// one as the output folder (Linux and root only) ---

struct DiskCase {
    const char* name;
    const char* mountOptions;
    long freeKiB;  // left on the disk before the run; -1: not filled (a read-only disk)
    Expected expected;
    const char* newFolder = "";  // a read-only disk: a folder below it to be made by the run
};

void PrintTo(const DiskCase& c, std::ostream* out) { *out << c.name; }

class OutputDisk : public FaultRunTest, public testing::WithParamInterface<DiskCase> {};

TEST_P(OutputDisk, ExtractsTheTreeOrShowsAMessageAndChangesNothing) {
    const DiskCase& c = GetParam();
    const ArchiveFiles archive = PlaceArchive(Layout::SelfContained);
    ASSERT_FALSE(HasFailure());
    MakeFolders(At("disk"));
    const HostMount disk(At("disk"), c.mountOptions);
    if (!disk.whyNot().empty()) GTEST_SKIP() << disk.whyNot();
    std::string output = At("disk") + c.newFolder;
    if (c.freeKiB >= 0) {
        output = At("disk\\out");
        MakeFolders(output);
        WriteText(output + "\\mine.txt", "the user's own file\r\n");
        ASSERT_TRUE(FillDiskLeaving(At("disk"), At("disk\\filler"),
                                    static_cast<uint64_t>(c.freeKiB) * 1024))
            << "cannot leave " << c.freeKiB << " KiB free";
    }
    RunAndCheck(archive, output, c.expected);
}

// The tree takes ten 4 KiB pages of the disk.
const Expected DiskFull{Ending::Message, "", DecodingErrorText};

INSTANTIATE_TEST_SUITE_P(
    SmallDisks, OutputDisk,
    testing::Values(DiskCase{"FullFree0KiB", "size=256k", 0, DiskFull},
                    DiskCase{"FullFree16KiB", "size=256k", 16, DiskFull},
                    DiskCase{"FullFree36KiB", "size=256k", 36, DiskFull},
                    DiskCase{"RoomyFree128KiB", "size=256k", 128, {Ending::Extracted, "", ""}},
                    // Not even the first folder can be made.
                    DiskCase{"ReadOnly",
                             "ro,size=64k",
                             -1,
                             {Ending::Message, "<out>payload", DecodingErrorText}},
                    // The dialog takes a new folder there (its parent is a folder); it cannot
                    // be made once the passphrase is accepted, and the dialog says so with the
                    // system's reason (the whole text: dialog_keys_test.cpp).
                    DiskCase{"ReadOnlyNewFolder",
                             "ro,size=64k",
                             -1,
                             {Ending::Message, "ZEMqra", ""},
                             "\\new\\deeper"}),
    [](const testing::TestParamInfo<DiskCase>& param) { return param.param.name; });

}  // namespace
