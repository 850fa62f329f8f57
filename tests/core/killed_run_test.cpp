// A run killed at any moment loses nothing of the user's, and the next run puts the folder back.
// A kill is a disk that dies at its N-th call: from then on nothing the run does reaches it (its
// journal is let go as the system lets it go when a process dies, never removed). Every N from
// the run's first call to its last, with and without replacing the user's files.
#include <gtest/gtest.h>

#include <set>

#include "core/run_journal.h"
#include "tests/core/fault_injection_fixture.h"

namespace {

struct Death {
    long calls = 0;
    long at = -1;  // the call that does not happen, nor any after it; -1: none
};
Death TheDeath;

bool Lives() { return TheDeath.at < 0 || TheDeath.calls++ < TheDeath.at; }

const FileSystem& Disk() { return PlatformFileSystem; }

bool CreateDirectoryUntilDeath(const FileSystem*, const char* path) {
    return Lives() && Disk().createDirectory(&Disk(), path);
}
bool RemoveDirectoryUntilDeath(const FileSystem*, const char* path) {
    return Lives() && Disk().removeDirectory(&Disk(), path);
}
OutputFile* OpenUntilDeath(const FileSystem*, const char* path) {
    return Lives() ? Disk().openFileForWriting(&Disk(), path) : nullptr;
}
std::size_t WriteUntilDeath(const FileSystem*, OutputFile* file, const uint8_t* bytes,
                            std::size_t count) {
    return Lives() ? Disk().writeFile(&Disk(), file, bytes, count) : 0;
}
bool CloseUntilDeath(const FileSystem*, OutputFile* file) {
    const bool lives = Lives();
    return Disk().closeFile(&Disk(), file) && lives;  // the handle goes either way
}
bool DeleteUntilDeath(const FileSystem*, const char* path) {
    return Lives() && Disk().deleteFile(&Disk(), path);
}
bool RenameUntilDeath(const FileSystem*, const char* from, const char* to) {
    return Lives() && Disk().renameFile(&Disk(), from, to);
}
JournalFile* OpenJournalUntilDeath(const FileSystem*, const char* path, bool createNew,
                                   JournalOpening* outcome) {
    *outcome = JournalFailed;
    return Lives() ? Disk().openJournal(&Disk(), path, createNew, outcome) : nullptr;
}
bool AppendUntilDeath(const FileSystem*, JournalFile* journal, const uint8_t* bytes,
                      std::size_t count) {
    return Lives() && Disk().appendJournal(&Disk(), journal, bytes, count);
}
bool FlushJournalUntilDeath(const FileSystem*, JournalFile* journal) {
    return Lives() && Disk().flushJournal(&Disk(), journal);
}
void CloseJournalUntilDeath(const FileSystem*, JournalFile* journal, bool remove) {
    Disk().closeJournal(&Disk(), journal, Lives() && remove);
}
bool FlushFileUntilDeath(const FileSystem*, const char* path) {
    return Lives() && Disk().flushFile(&Disk(), path);
}
bool SetHiddenUntilDeath(const FileSystem*, const char* path, bool hidden) {
    return Lives() && Disk().setHidden(&Disk(), path, hidden);
}
bool WriteMarkUntilDeath(const FileSystem*, const char* path, const uint8_t* bytes,
                         std::size_t count) {
    return Lives() && Disk().writeZoneMark(&Disk(), path, bytes, count);
}
bool DeleteMarkUntilDeath(const FileSystem*, const char* path) {
    return Lives() && Disk().deleteZoneMark(&Disk(), path);
}

FileSystem DiskThatDies() {
    FileSystem disk = PlatformFileSystem;
    disk.createDirectory = CreateDirectoryUntilDeath;
    disk.removeDirectory = RemoveDirectoryUntilDeath;
    disk.openFileForWriting = OpenUntilDeath;
    disk.writeFile = WriteUntilDeath;
    disk.closeFile = CloseUntilDeath;
    disk.deleteFile = DeleteUntilDeath;
    disk.renameFile = RenameUntilDeath;
    disk.writeZoneMark = WriteMarkUntilDeath;
    disk.deleteZoneMark = DeleteMarkUntilDeath;
    disk.openJournal = OpenJournalUntilDeath;
    disk.appendJournal = AppendUntilDeath;
    disk.flushJournal = FlushJournalUntilDeath;
    disk.closeJournal = CloseJournalUntilDeath;
    disk.flushFile = FlushFileUntilDeath;
    disk.setHidden = SetHiddenUntilDeath;
    return disk;
}

std::set<std::string> FileDigests(const TreeSnapshot& tree) {
    std::set<std::string> digests;
    for (const auto& [path, entry] : tree) {
        if (!entry.isDirectory) digests.insert(entry.digest);
    }
    return digests;
}

class KilledRunTest : public FaultFixture {};

TEST_F(KilledRunTest, KilledAtEveryCallTheNextRunPutsTheFolderBack) {
    WriteArchive(MakeArchive(ArchiveShape::Medium));
    const FileSystem dying = DiskThatDies();
    for (const bool overwrite : {false, true}) {
        long kills = 0;
        for (long at = 0;; ++at) {
            PrepareOutput(OutputStart::UsersFilesReplaced);
            const TreeSnapshot before = SnapshotArea();
            CoreRunSettings settings = RunSettings(overwrite);
            settings.fileSystem = &dying;
            settings.settleFileSystem = &dying;
            settings.keepJournal = true;
            TheDeath = Death{0, at};
            RunLikeTheProgram(settings);
            const bool killed = TheDeath.calls > at;
            TheDeath = Death{};
            const std::string what = "killed at call " + std::to_string(at) +
                                     (overwrite ? ", replacing" : ", keeping") +
                                     " the user's files";
            if (!killed) {
                // Outlived the run: what an uninterrupted run leaves, and no journal.
                EXPECT_EQ(
                    DescribeDifference(overwrite ? ExtractedOver(before) : before, SnapshotArea()),
                    "")
                    << what;
                break;
            }
            ++kills;
            const TreeSnapshot afterKill = SnapshotArea();
            uint32_t codePage = 0;
            const JournalOutcome repaired = RepairRunJournal(
                &PlatformFileSystem, settings.outputDirectory.c_str(), 0, &codePage);
            // Killed once it had succeeded (letting the replaced files go, or removing its
            // settled journal): finished, as an uninterrupted run leaves it.
            const TreeSnapshot finished = overwrite ? ExtractedOver(before) : before;
            if (repaired == JournalCompleted ||
                (repaired == JournalNoneFound &&
                 DescribeDifference(finished, SnapshotArea()).empty())) {
                EXPECT_EQ(DescribeDifference(finished, SnapshotArea()), "") << what;
                continue;
            }
            for (const std::string& digest : FileDigests(before)) {
                EXPECT_EQ(FileDigests(afterKill).count(digest), 1u)
                    << what << ": a file of the user's is nowhere";
            }
            EXPECT_TRUE(repaired == JournalRolledBack || repaired == JournalNoneFound) << what;
            EXPECT_EQ(DescribeDifference(before, SnapshotArea()), "") << what;
            if (at % 5 == 0 && overwrite) {
                // And the next run after that gives the archive's tree.
                CoreRunSettings next = RunSettings(true);
                next.keepJournal = true;
                EXPECT_EQ(RunLikeTheProgram(next).status, StatusOk) << what;
                EXPECT_EQ(DescribeDifference(ExtractedOver(before), SnapshotArea()), "") << what;
            }
        }
        EXPECT_GT(kills, 10) << "the kills did not spread over the run";
    }
}

// A repair killed half way is done again by the next run: every step of it looks before it
// acts, so the user's file put back by the first is never taken for the run's by the second.
TEST_F(KilledRunTest, ARepairKilledAtEveryCallIsDoneAgain) {
    WriteArchive(MakeArchive(ArchiveShape::Medium));
    const FileSystem dying = DiskThatDies();
    long repairsKilled = 0;
    for (long at = 5;; at += 6) {
        bool runOutlived = false;
        for (long repairAt = 0;; ++repairAt) {
            PrepareOutput(OutputStart::UsersFilesReplaced);
            const TreeSnapshot before = SnapshotArea();
            CoreRunSettings settings = RunSettings(true);
            settings.fileSystem = &dying;
            settings.settleFileSystem = &dying;
            settings.keepJournal = true;
            TheDeath = Death{0, at};
            RunLikeTheProgram(settings);
            runOutlived = TheDeath.calls <= at;
            if (runOutlived) break;
            uint32_t codePage = 0;
            TheDeath = Death{0, repairAt};
            RepairRunJournal(&dying, settings.outputDirectory.c_str(), 0, &codePage);
            const bool repairOutlived = TheDeath.calls <= repairAt;
            TheDeath = Death{};
            RepairRunJournal(&PlatformFileSystem, settings.outputDirectory.c_str(), 0, &codePage);
            const std::string what = "run killed at call " + std::to_string(at) +
                                     ", its repair at call " + std::to_string(repairAt);
            const TreeSnapshot after = SnapshotArea();
            EXPECT_TRUE(DescribeDifference(before, after).empty() ||
                        DescribeDifference(ExtractedOver(before), after).empty())
                << what << ":\n"
                << DescribeDifference(before, after);
            if (repairOutlived) break;
            ++repairsKilled;
        }
        if (runOutlived) break;
    }
    EXPECT_GT(repairsKilled, 10);
}

// A run that cannot keep a journal writes nothing; one that can keeps it only while it runs.
TEST_F(KilledRunTest, TheJournalLivesOnlyWhileTheRunDoes) {
    WriteArchive(MakeArchive(ArchiveShape::Small));
    PrepareOutput(OutputStart::UsersFilesReplaced);
    const TreeSnapshot before = SnapshotArea();
    CoreRunSettings settings = RunSettings(true);
    settings.keepJournal = true;
    bool journalSeen = false;
    settings.interrupt = [&](const StatusEvent&, int) {
        journalSeen = journalSeen || PlatformFileSystem.pathExists(&PlatformFileSystem,
                                                                   Output(JournalFileName).c_str());
        return 0;
    };
    EXPECT_EQ(RunLikeTheProgram(settings).status, StatusOk);
    EXPECT_TRUE(journalSeen);
    EXPECT_EQ(DescribeDifference(ExtractedOver(before), SnapshotArea()), "");
}

}  // namespace

namespace {

class JournalOwnershipTest : public FaultFixture {};

// Two runs into one folder cannot both own the journal: the second is refused while the first
// holds it, and may begin once the first has ended.
TEST_F(JournalOwnershipTest, ASecondRunIsRefusedWhileTheFirstHoldsTheJournal) {
    PrepareOutput(OutputStart::UsersFilesReplaced);
    const std::string folder = RunSettings(false).outputDirectory;
    uint32_t codePage = 0;
    RunJournal first, second;
    ASSERT_EQ(BeginRunJournal(&first, &PlatformFileSystem, folder.c_str(), 0, &codePage),
              JournalNoneFound);
    ASSERT_NE(first.file, nullptr);
    EXPECT_EQ(BeginRunJournal(&second, &PlatformFileSystem, folder.c_str(), 0, &codePage),
              JournalInUse);
    EXPECT_EQ(second.file, nullptr);
    EXPECT_EQ(RepairRunJournal(&PlatformFileSystem, folder.c_str(), 0, &codePage), JournalInUse);
    EndRunJournal(&first);
    EXPECT_FALSE(
        PlatformFileSystem.pathExists(&PlatformFileSystem, Output(JournalFileName).c_str()));
    EXPECT_EQ(BeginRunJournal(&second, &PlatformFileSystem, folder.c_str(), 0, &codePage),
              JournalNoneFound);
    EndRunJournal(&second);
}

// What is at the journal's name and is none of its journals is left as it is.
TEST_F(JournalOwnershipTest, AFileOrFolderOfItsNameThatIsNoJournalIsLeftAlone) {
    const std::string folder = RunSettings(false).outputDirectory;
    const std::string journalPath = Output(JournalFileName);
    for (const bool isFolder : {false, true}) {
        PrepareOutput(OutputStart::UsersFilesReplaced);
        if (isFolder) {
            MakeDirectory(journalPath);
        } else {
            WriteFileBytes(journalPath, ToBytes("the user's own notes"));
        }
        const TreeSnapshot before = SnapshotArea();
        uint32_t codePage = 0;
        RunJournal journal;
        EXPECT_EQ(BeginRunJournal(&journal, &PlatformFileSystem, folder.c_str(), 0, &codePage),
                  JournalNotOurs)
            << (isFolder ? "folder" : "file");
        EXPECT_EQ(journal.file, nullptr);
        EXPECT_EQ(DescribeDifference(before, SnapshotArea()), "");
    }
}

// A journal cut short is settled as far as it reads: a record cut in half counts for nothing,
// the whole ones before it do.
TEST_F(JournalOwnershipTest, AJournalCutShortIsRolledBackAsFarAsItReads) {
    PrepareOutput(OutputStart::Empty);
    const std::string folder = RunSettings(false).outputDirectory;
    const std::string made = Output("made.txt");
    const std::string half = Output("half.txt");
    uint32_t codePage = 0;
    RunJournal journal;
    ASSERT_EQ(BeginRunJournal(&journal, &PlatformFileSystem, folder.c_str(), 0, &codePage),
              JournalNoneFound);
    ASSERT_TRUE(JournalStep(&journal, RecordFile, made.c_str()));
    WriteFileBytes(made, ToBytes("made by the run"));
    ASSERT_TRUE(JournalStep(&journal, RecordFile, half.c_str()));
    WriteFileBytes(half, ToBytes("its record is cut"));
    // Killed: the journal is let go, not removed; then its last record loses a byte.
    PlatformFileSystem.closeJournal(&PlatformFileSystem, journal.file, false);
    Bytes bytes = ReadFileBytes(Output(JournalFileName));
    bytes.pop_back();
    WriteFileBytes(Output(JournalFileName), bytes);
    EXPECT_EQ(RepairRunJournal(&PlatformFileSystem, folder.c_str(), 0, &codePage),
              JournalRolledBack);
    EXPECT_FALSE(PlatformFileSystem.pathExists(&PlatformFileSystem, made.c_str()));
    EXPECT_TRUE(PlatformFileSystem.pathExists(&PlatformFileSystem, half.c_str()));
    EXPECT_FALSE(
        PlatformFileSystem.pathExists(&PlatformFileSystem, Output(JournalFileName).c_str()));
}

}  // namespace
