#include "core/zone_mark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/extraction_run.h"
#include "tests/core/extraction_harness.h"
#include "tests/support/failing_disk.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_directory.h"

namespace {

const std::string Internet = "[ZoneTransfer]\r\nZoneId=3\r\n";
const std::string Intranet = "[ZoneTransfer]\r\nZoneId=1\r\n";

using Marks = std::map<std::string, std::string>;

class ZoneMarkTest : public ExtractionTest {
   protected:
    // The archive file is created by the run's fixture, so a mark on it is given up front.
    Status ExtractMarked(const Bytes& payload, const std::string& mark) {
        GiveZoneMark(archivePath, mark);
        return Extract(payload, &FailingDisk);
    }

    // The marks of the output folder alone, by path below it.
    Marks OutputMarks() const {
        std::string folder = output;  // the disk's marks have '/' between levels
        std::replace(folder.begin(), folder.end(), '\\', '/');
        Marks found;
        for (const auto& [path, bytes] : ZoneMarks()) {
            if (path.compare(0, folder.size(), folder) == 0) {
                found[path.substr(folder.size())] = bytes;
            }
        }
        return found;
    }
};

TEST_F(ZoneMarkTest, MarkedArchiveMarksEveryFileItCreatesAndNoFolder) {
    const Bytes payload = Join({DirectoryRecord("docs"), FileRecord("docs\\a.txt", ToBytes("a")),
                                DirectoryRecord("docs\\deep"), FileRecord("empty", {}),
                                FileRecord("docs\\deep\\b.doc", Bytes(70000, 7))});
    ASSERT_EQ(ExtractMarked(payload, Internet), StatusOk);
    EXPECT_EQ(
        OutputMarks(),
        (Marks{{"docs/a.txt", Internet}, {"empty", Internet}, {"docs/deep/b.doc", Internet}}));
    EXPECT_EQ(ReadFileBytes(Out("docs/deep/b.doc")), Bytes(70000, 7));
    EXPECT_TRUE(handler.OfKind(EventError).empty());
}

TEST_F(ZoneMarkTest, MarkIsCopiedByteForByteUpToItsLimit) {
    std::string binary(ZoneMarkCapacity, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
    ASSERT_EQ(ExtractMarked(FileRecord("f", ToBytes("x")), binary), StatusOk);
    EXPECT_EQ(OutputMarks(), (Marks{{"f", binary}}));
}

// Which mark the files get: the data file's, else the executable's (a decoder); one larger
// than the limit counts as none.
struct MarkSourceCase {
    const char* name;
    std::string dataMark;        // empty: none
    std::string executableMark;  // empty: none
    std::string expected;        // empty: the files get none
};

class ZoneMarkSourceTest : public ZoneMarkTest,
                           public testing::WithParamInterface<MarkSourceCase> {};

TEST_P(ZoneMarkSourceTest, FilesGetTheMarkTheRuleChooses) {
    const MarkSourceCase& c = GetParam();
    const std::string decoder = temp / "archive.decoder.qra.exe";
    WriteFileBytes(decoder, ToBytes("MZ"));
    if (!c.dataMark.empty()) GiveZoneMark(archivePath, c.dataMark);
    if (!c.executableMark.empty()) GiveZoneMark(decoder, c.executableMark);

    FixtureArchive archive;
    archive.data = ZlibCompress(Join({FileRecord("one", ToBytes("1")), FileRecord("two", {})}));
    const ArchiveTrailer trailer = WriteFixtureArchive(archivePath, archive);
    const FixtureKey key(archive);
    ASSERT_EQ(RunExtraction(&trailer, key.get(), &created, archivePath.c_str(), output.c_str(),
                            RecordingHandler::Handle, &handler, &FailingDisk, decoder.c_str()),
              StatusOk);
    const Marks expected =
        c.expected.empty() ? Marks{} : Marks{{"one", c.expected}, {"two", c.expected}};
    EXPECT_EQ(OutputMarks(), expected);
}

const std::string TooLarge(ZoneMarkCapacity + 1, 'z');

INSTANTIATE_TEST_SUITE_P(
    Sources, ZoneMarkSourceTest,
    testing::Values(MarkSourceCase{"Neither", "", "", ""},
                    MarkSourceCase{"DataFileOnly", Internet, "", Internet},
                    MarkSourceCase{"ExecutableOnly", "", Internet, Internet},
                    MarkSourceCase{"BothTheDataFileWins", Intranet, Internet, Intranet},
                    MarkSourceCase{"TooLargeIsIgnored", TooLarge, "", ""},
                    MarkSourceCase{"TooLargeDataMarkLeavesTheExecutables", TooLarge, Internet,
                                   Internet}),
    [](const testing::TestParamInfo<MarkSourceCase>& param) { return param.param.name; });

TEST_F(ZoneMarkTest, UnmarkedArchiveWritesNoMarks) {
    ASSERT_EQ(Extract(Join({DirectoryRecord("d"), FileRecord("d\\f", ToBytes("x"))}), &FailingDisk),
              StatusOk);
    EXPECT_TRUE(ZoneMarks().empty());
}

TEST_F(ZoneMarkTest, MarkThatCannotBeWrittenIsRemovedAndTheRunGoesOn) {
    DiskFaultPlan plan;
    plan.failEveryCall = DiskWriteZoneMark;  // each one leaves half a mark behind
    PlanDiskFaults(plan);
    const Bytes payload = Join({FileRecord("a", ToBytes("aa")), FileRecord("b", {})});
    ASSERT_EQ(ExtractMarked(payload, Internet), StatusOk);
    EXPECT_EQ(DiskFaultsSoFar().injected, 2);
    EXPECT_TRUE(OutputMarks().empty());
    EXPECT_EQ(ReadFileBytes(Out("a")), ToBytes("aa"));
    EXPECT_TRUE(PathExists(Out("b")));
    EXPECT_TRUE(handler.OfKind(EventError).empty());
}

TEST_F(ZoneMarkTest, FileCreatedUnderANewNameIsMarkedThere) {
    handler.choosePath = [this](const std::string&) { return Out("renamed.txt"); };
    ASSERT_EQ(ExtractMarked(FileRecord("asked.txt", ToBytes("x")), Internet), StatusOk);
    EXPECT_EQ(OutputMarks(), (Marks{{"renamed.txt", Internet}}));
}

// Where a stream is a file of its own (Wine), deleting the file leaves it: rollback deletes
// the marks it wrote, the one of a file cut short by the damage included.
TEST_F(ZoneMarkTest, RollbackLeavesNoFileAndNoMark) {
    const Bytes payload = Join({DirectoryRecord("d"), FileRecord("d\\whole", ToBytes("w")),
                                FileRecord("empty", {}), RecordHeader("cut", 100), Bytes(10, 1)});
    ASSERT_EQ(ExtractMarked(payload, Internet), ErrorDamagedArchive);
    EXPECT_EQ(OutputMarks(),
              (Marks{{"d/whole", Internet}, {"empty", Internet}, {"cut", Internet}}));
    RollBackCreatedItems(&created, &FailingDisk);
    EXPECT_TRUE(ListTree(output).empty());
    EXPECT_TRUE(OutputMarks().empty());
    EXPECT_EQ(ZoneMarks().size(), 1u);  // the archive's own stays
}

TEST_F(ZoneMarkTest, FileThatRollbackCannotDeleteKeepsItsMark) {
    ASSERT_EQ(
        ExtractMarked(Join({FileRecord("kept", ToBytes("k")), RecordHeader("x", 5)}), Internet),
        ErrorDamagedArchive);
    DiskFaultPlan plan;
    plan.failEveryCall = DiskDeleteFile;
    PlanDiskFaults(plan);
    RollBackCreatedItems(&created, &FailingDisk);
    EXPECT_GE(DiskFaultsSoFar().injected, 1);
    EXPECT_EQ(ListTree(output), (std::vector<std::string>{"kept", "x"}));
    EXPECT_EQ(OutputMarks(), (Marks{{"kept", Internet}, {"x", Internet}}));
}

// A file of the user's that the archive replaces: moved aside during the run, put back by a
// rollback, deleted after success. Its own mark is the platform's business; the run never
// deletes a mark it did not write.
struct ReplacedFileCase {
    const char* name;
    bool marksFollowFiles;    // NTFS: the mark moves with a rename and goes with a delete
    std::string archiveMark;  // empty: none
    bool runFails;
    std::string expectedMark;  // of the file at the user's path afterwards; empty: none
};

class ReplacedFileMarkTest : public ZoneMarkTest,
                             public testing::WithParamInterface<ReplacedFileCase> {};

TEST_P(ReplacedFileMarkTest, UsersFileKeepsItsOwnMarkUnlessReplaced) {
    const ReplacedFileCase& c = GetParam();
    DiskFaultPlan plan;
    plan.marksFollowFiles = c.marksFollowFiles;
    PlanDiskFaults(plan);
    const std::string users = Out("report.doc");
    WriteFileBytes(users, ToBytes("user's"));
    GiveZoneMark(users, Intranet);
    handler.answer = [&](const StatusEvent& event) -> Status {
        if (event.kind != EventCollision || !PathExists(event.collision.proposedPath)) {
            return StatusOk;
        }
        return MoveAsideExistingFile(event.collision.createdItems, event.collision.proposedPath,
                                     event.collision.fileSystem);
    };
    if (!c.archiveMark.empty()) GiveZoneMark(archivePath, c.archiveMark);
    Bytes payload = FileRecord("report.doc", ToBytes("archive's"));
    if (c.runFails) payload = Join({payload, RecordHeader("cut", 9)});

    const Status status = Extract(payload, &FailingDisk);
    ASSERT_EQ(status, c.runFails ? ErrorDamagedArchive : StatusOk);
    SettleCreatedItems(status, &created, &FailingDisk);
    EXPECT_EQ(ReadFileBytes(users), ToBytes(c.runFails ? "user's" : "archive's"));
    EXPECT_EQ(ListTree(output), std::vector<std::string>{"report.doc"});
    const Marks expected = c.expectedMark.empty() ? Marks{} : Marks{{"report.doc", c.expectedMark}};
    EXPECT_EQ(OutputMarks(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedFileMarkTest,
    testing::Values(
        ReplacedFileCase{"NtfsFailedRunPutsTheUsersMarkBack", true, Internet, true, Intranet},
        ReplacedFileCase{"NtfsSuccessLeavesTheArchivesMark", true, Internet, false, Internet},
        ReplacedFileCase{"NtfsUnmarkedArchiveLeavesTheUsersMarkAlone", true, "", true, Intranet},
        // Under Wine the user's mark stays at the name while the file moves aside.
        ReplacedFileCase{"WineUnmarkedArchiveFailedRunDeletesNoMark", false, "", true, Intranet}),
    [](const testing::TestParamInfo<ReplacedFileCase>& param) { return param.param.name; });

#ifdef _WIN32
// The Windows table itself (NT, as Wine reports): the mark is the file's stream, named with the
// ANSI calls, so a path whose stream name would not fit 260 characters is refused quietly.
class PlatformZoneMarkTest : public testing::Test {
   protected:
    TempDirectory temp;

    std::string FileOfLength(std::size_t length) {
        const std::string folder = temp.path();
        const std::string path = folder + std::string(length - folder.size(), 'n');
        WriteFileBytes(path, ToBytes("x"));
        return path;
    }

    std::size_t Read(const std::string& path, uint8_t (&buffer)[ZoneMarkCapacity]) {
        return PlatformFileSystem.readZoneMark(&PlatformFileSystem, path.c_str(), buffer,
                                               sizeof buffer);
    }
};

TEST_F(PlatformZoneMarkTest, WritesReadsAndDeletesTheStream) {
    const std::string path = temp / "a.txt";
    WriteFileBytes(path, ToBytes("content"));
    uint8_t buffer[ZoneMarkCapacity] = {};
    EXPECT_EQ(Read(path, buffer), 0u);
    ASSERT_TRUE(PlatformFileSystem.writeZoneMark(&PlatformFileSystem, path.c_str(),
                                                 reinterpret_cast<const uint8_t*>(Internet.data()),
                                                 Internet.size()));
    ASSERT_EQ(Read(path, buffer), Internet.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), Internet.size()), Internet);
    EXPECT_EQ(ReadFileBytes(path), ToBytes("content"));  // the file itself is untouched
    EXPECT_TRUE(PlatformFileSystem.deleteZoneMark(&PlatformFileSystem, path.c_str()));
    EXPECT_EQ(Read(path, buffer), 0u);
    EXPECT_TRUE(PathExists(path));
}

TEST_F(PlatformZoneMarkTest, LargerMarkIsReportedLargerAndNotRead) {
    const std::string path = temp / "big";
    WriteFileBytes(path, ToBytes("x"));
    const std::string big(ZoneMarkCapacity + 1, 'b');
    ASSERT_TRUE(PlatformFileSystem.writeZoneMark(&PlatformFileSystem, path.c_str(),
                                                 reinterpret_cast<const uint8_t*>(big.data()),
                                                 big.size()));
    uint8_t buffer[ZoneMarkCapacity] = {};
    EXPECT_GT(Read(path, buffer), ZoneMarkCapacity);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(PlatformZoneMarkTest, StreamNameBeyond259CharactersIsRefusedQuietly) {
    constexpr std::size_t suffixLength = sizeof ":Zone.Identifier" - 1;
    const std::string fits = FileOfLength(259 - suffixLength);
    const std::string tooLong = FileOfLength(260 - suffixLength);
    const uint8_t mark[] = {'m'};
    uint8_t buffer[ZoneMarkCapacity] = {};
    EXPECT_TRUE(
        PlatformFileSystem.writeZoneMark(&PlatformFileSystem, fits.c_str(), mark, sizeof mark));
    EXPECT_EQ(Read(fits, buffer), 1u);
    EXPECT_FALSE(
        PlatformFileSystem.writeZoneMark(&PlatformFileSystem, tooLong.c_str(), mark, sizeof mark));
    EXPECT_EQ(Read(tooLong, buffer), 0u);
    EXPECT_FALSE(PlatformFileSystem.deleteZoneMark(&PlatformFileSystem, tooLong.c_str()));
    // Nothing but the two files and the one mark: no cut-off name was written.
    EXPECT_EQ(ListTree(temp.path()).size(), 3u);
}
#endif

}  // namespace
