// The run's confined disk against someone who can write into the output folder while the run
// goes on: links planted ahead of the writer, a folder of the run swapped for a link during a
// long write, the output folder's own new levels swapped, a dangling link at the name a
// replaced file would be kept under. Whatever happens, nothing outside the output folder is
// created, changed or deleted, and the run's rollback removes what it made.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/created_items.h"
#include "core/file_system.h"
#include "core/output_folder.h"
#include "tests/core/core_run_record.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tree_snapshot.h"
#include "tools/qra/output_directory.h"

namespace {

const Bytes Content = ToBytes("the archive's bytes");

void Link(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at << ": " << std::strerror(errno);
}

bool IsLink(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::string LinkTarget(const std::string& path) {
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

// An output folder and, beside it, a folder of someone else's that the attacker aims at.
class ConfinedDiskTest : public ::testing::Test {
   protected:
    ConfinedDiskTest() : output(temp / "out/"), victim(temp / "victim") {
        MakeDirectory(output);
        MakeDirectory(victim);
        WriteFileBytes(victim + "/big", ToBytes("MY PRECIOUS WORK"));
        victimBefore = SnapshotTree(victim);
    }
    ~ConfinedDiskTest() override { CloseConfinedFileSystem(disk); }

    const FileSystem* Open() {
        disk = OpenConfinedFileSystem(output.c_str());
        EXPECT_NE(disk, nullptr) << std::strerror(errno);
        return disk;
    }

    // Creates, writes and closes a file through the disk; false when it cannot be created.
    bool Write(const std::string& path, const Bytes& bytes = Content) {
        OutputFile* file = disk->openFileForWriting(disk, path.c_str());
        if (file == nullptr) return false;
        disk->writeFile(disk, file, bytes.data(), bytes.size());
        return disk->closeFile(disk, file);
    }

    void ExpectVictimUntouched() {
        EXPECT_EQ(DescribeDifference(victimBefore, SnapshotTree(victim)), "");
    }

    TempDirectory temp;
    std::string output;  // ends with '/'
    std::string victim;
    TreeSnapshot victimBefore;
    FileSystem* disk = nullptr;
};

TEST_F(ConfinedDiskTest, LinkAtAFileNameIsNeitherFollowedNorReplaced) {
    Link(victim + "/big", output + "existing");
    Link(victim + "/new", output + "dangling");
    const FileSystem* fs = Open();
    for (const char* name : {"existing", "dangling"}) {
        EXPECT_FALSE(Write(output + name)) << name;
        EXPECT_EQ(errno, EEXIST) << name;
        EXPECT_TRUE(IsLink(output + name)) << name;
        EXPECT_TRUE(fs->pathExists(fs, (output + name).c_str())) << name;
    }
    ExpectVictimUntouched();
}

TEST_F(ConfinedDiskTest, FolderSwappedForALinkKeepsTheRunInItsOwnFolder) {
    const FileSystem* fs = Open();
    ASSERT_TRUE(fs->createDirectory(fs, (output + "d").c_str()));
    OutputFile* big = fs->openFileForWriting(fs, (output + "d/big").c_str());
    ASSERT_NE(big, nullptr);
    fs->writeFile(fs, big, Content.data(), Content.size());
    // The attacker moves the run's folder away and puts a link to the victim in its place.
    ASSERT_EQ(std::rename((output + "d").c_str(), (output + "d_old").c_str()), 0);
    Link(victim, output + "d");
    fs->writeFile(fs, big, Content.data(), Content.size());
    ASSERT_TRUE(fs->closeFile(fs, big));
    ASSERT_TRUE(Write(output + "d/after"));
    ExpectVictimUntouched();
    EXPECT_EQ(ReadFileBytes(output + "d_old/after"), Content);

    // The rollback removes the run's own files and folder where they went, nothing through the
    // link: the victim's big stays, and so does the attacker's link.
    EXPECT_TRUE(fs->deleteFile(fs, (output + "d/after").c_str()));
    EXPECT_TRUE(fs->deleteFile(fs, (output + "d/big").c_str()));
    EXPECT_TRUE(fs->removeDirectory(fs, (output + "d").c_str()));
    ExpectVictimUntouched();
    EXPECT_EQ(ListTree(output), std::vector<std::string>{"d/"});  // the attacker's link alone
    EXPECT_EQ(LinkTarget(output + "d"), victim);
}

// The two makers of a missing output folder: the program's and qra extract -C's.
using FolderMaker = bool (*)(const std::string& folder, const FileSystem* disk,
                             CreatedItemList* created);

bool MadeAsTheProgramMakesIt(const std::string& folder, const FileSystem* disk,
                             CreatedItemList* created) {
    char failedLevel[PathBufferSize] = {};
    return MakeOutputFolder(folder.c_str(), created, disk, failedLevel) == StatusOk;
}

bool MadeAsQraMakesIt(const std::string& folder, const FileSystem* disk, CreatedItemList* created) {
    std::string error;
    return PrepareOutputDirectory(folder, 1252, disk, created, &error);
}

class NewOutputLevels : public ConfinedDiskTest, public testing::WithParamInterface<FolderMaker> {};

TEST_P(NewOutputLevels, AreHeldFromTheStart) {
    // -C out/new/sub: the run makes both levels, then an attacker swaps the outer one.
    const std::string folder = output + "new/sub/";
    disk = OpenConfinedFileSystem(folder.c_str());
    ASSERT_NE(disk, nullptr);
    CreatedItemList created = {};
    ASSERT_TRUE(GetParam()(folder, disk, &created));
    ASSERT_EQ(std::rename((output + "new").c_str(), (output + "new_old").c_str()), 0);
    Link(victim, output + "new");
    MakeDirectory(victim + "/sub");
    victimBefore = SnapshotTree(victim);
    ASSERT_TRUE(Write(folder + "zz"));
    ASSERT_EQ(RecordCreatedItem(&created, (folder + "zz").c_str(), false), StatusOk);
    ExpectVictimUntouched();
    EXPECT_EQ(ReadFileBytes(output + "new_old/sub/zz"), Content);
    RollBackCreatedItems(&created, disk);
    ExpectVictimUntouched();
    EXPECT_EQ(ListTree(output), std::vector<std::string>{"new/"});  // the attacker's link alone
}

INSTANTIATE_TEST_SUITE_P(Makers, NewOutputLevels,
                         testing::Values(MadeAsTheProgramMakesIt, MadeAsQraMakesIt));

TEST_F(ConfinedDiskTest, RenameNeverReplacesALinkOrAFile) {
    const FileSystem* fs = Open();
    ASSERT_TRUE(Write(output + "a"));
    Link(victim + "/none", output + "dangling");
    WriteFileBytes(output + "user", ToBytes("user's"));
    for (const char* target : {"dangling", "user"}) {
        EXPECT_FALSE(fs->renameFile(fs, (output + "a").c_str(), (output + target).c_str()));
    }
    EXPECT_EQ(LinkTarget(output + "dangling"), victim + "/none");
    EXPECT_EQ(ReadFileBytes(output + "user"), ToBytes("user's"));
    EXPECT_TRUE(fs->renameFile(fs, (output + "a").c_str(), (output + "b").c_str()));
    EXPECT_EQ(ReadFileBytes(output + "b"), Content);
}

TEST_F(ConfinedDiskTest, NothingOutsideTheUserFolderIsChanged) {
    const FileSystem* fs = Open();
    const std::string outside[] = {victim + "/x", victim + "/big", output + "../victim/y",
                                   output + "d/../../victim/z"};
    for (const std::string& path : outside) {
        EXPECT_FALSE(fs->createDirectory(fs, path.c_str())) << path;
        EXPECT_FALSE(Write(path)) << path;
        EXPECT_FALSE(fs->deleteFile(fs, path.c_str())) << path;
        EXPECT_FALSE(fs->removeDirectory(fs, path.c_str())) << path;
    }
    EXPECT_FALSE(fs->removeDirectory(fs, output.c_str()));  // the user's own folder stays
    ExpectVictimUntouched();
    EXPECT_TRUE(PathExists(output));
}

TEST_F(ConfinedDiskTest, RollbackDeletesOnlyWhatTheRunMade) {
    const FileSystem* fs = Open();
    ASSERT_TRUE(Write(output + "mine"));
    // Renamed by someone else, and a file of theirs put under the run's name.
    ASSERT_EQ(std::rename((output + "mine").c_str(), (output + "moved").c_str()), 0);
    WriteFileBytes(output + "mine", ToBytes("theirs"));
    EXPECT_TRUE(fs->deleteFile(fs, (output + "mine").c_str()));
    EXPECT_EQ(ListTree(output), std::vector<std::string>{"mine"});
    EXPECT_EQ(ReadFileBytes(output + "mine"), ToBytes("theirs"));
}

TEST_F(ConfinedDiskTest, FolderLetGoAndReplacedIsNeverEnteredAgain) {
    const FileSystem* fs = Open();
    // More folders than the disk holds open: the first is let go and opened again when needed.
    constexpr int Folders = 300;
    for (int i = 0; i < Folders; ++i) {
        ASSERT_TRUE(fs->createDirectory(fs, (output + "d" + std::to_string(i)).c_str())) << i;
    }
    ASSERT_EQ(std::rename((output + "d0").c_str(), (output + "d0_old").c_str()), 0);
    MakeDirectory(output + "d0");  // another folder in its place
    EXPECT_FALSE(Write(output + "d0/f"));
    EXPECT_EQ(errno, ESTALE);
    EXPECT_EQ(ListTree(output + "d0"), std::vector<std::string>{});
    // One that was let go and is still itself is entered again.
    EXPECT_TRUE(Write(output + "d1/f"));
}

// A whole run through the core as the program makes it, on the confined disk.
class RaceTest : public ConfinedDiskTest {
   protected:
    CoreRunRecord Run(const Bytes& payload, bool overwrite,
                      std::function<Status(const StatusEvent&, int)> interrupt = nullptr) {
        FixtureArchive archive;
        archive.data = ZlibCompress(payload, 1);
        WriteFixtureArchive(archivePath, archive);
        CoreRunSettings settings;
        settings.archivePath = archivePath;
        settings.outputDirectory = output;
        settings.passphrase = archive.passphrase;
        settings.overwrite = overwrite;
        settings.interrupt = std::move(interrupt);
        CloseConfinedFileSystem(disk);
        disk = OpenConfinedFileSystem(output.c_str());
        settings.fileSystem = disk;
        settings.settleFileSystem = disk;
        return RunLikeTheProgram(settings);
    }

    std::string archivePath = temp / "archive.qra.exe";
};

std::string FileName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d", number);
    return name;
}

Bytes ManySmallFiles(int count) {
    Bytes payload = DirectoryRecord("d");
    for (int i = 0; i < count; ++i) {
        const Bytes record = FileRecord("d\\" + FileName(i), ToBytes(FileName(i)));
        payload.insert(payload.end(), record.begin(), record.end());
    }
    return payload;
}

// Watches out/d and, as soon as a file there is closed, plants a link at the next file's name
// to the victim's folder: the writer's check of that name has not happened yet, or just has.
class LinkPlanter {
   public:
    LinkPlanter(const std::string& output, const std::string& victim)
        : output_(output), victim_(victim), thread_([this] { Plant(); }) {}
    ~LinkPlanter() {
        stop_ = true;
        thread_.join();
    }
    int planted() const { return planted_; }

   private:
    void Plant() {
        const int watch = inotify_init1(IN_NONBLOCK);
        if (watch < 0) return;
        const std::string folder = output_ + "d";
        int added = -1;
        alignas(inotify_event) char events[4096];
        while (!stop_) {
            if (added < 0) added = inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE);
            const ssize_t length = read(watch, events, sizeof events);
            if (length <= 0) {
                std::this_thread::yield();
                continue;
            }
            for (ssize_t at = 0; at < length;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || event->name[0] != 'f') continue;
                const std::string next = FileName(std::atoi(event->name + 1) + 1);
                if (symlink((victim_ + "/" + next).c_str(), (folder + "/" + next).c_str()) == 0) {
                    ++planted_;
                }
            }
        }
        close(watch);
    }

    std::string output_, victim_;
    std::atomic<bool> stop_{false};
    std::atomic<int> planted_{0};
    std::thread thread_;
};

TEST_F(RaceTest, LinksPlantedAheadOfTheWriterCreateNothingOutside) {
    // Some of the names the links point at exist: they must keep their bytes.
    for (int i = 1; i < 2000; i += 97) {
        WriteFileBytes(victim + "/" + FileName(i), ToBytes("victim's " + FileName(i)));
    }
    victimBefore = SnapshotTree(victim);
    const Bytes payload = ManySmallFiles(2000);
    int planted = 0;
    for (int round = 0; round < 5; ++round) {
        CoreRunRecord run;
        {
            const LinkPlanter planter(output, victim);
            run = Run(payload, round % 2 == 1);
            planted += planter.planted();
        }
        ExpectVictimUntouched();
        // Without --overwrite the run finds a link in its way and rolls back: only the
        // attacker's links are left. With it a link is moved aside like a file of the user's,
        // never followed, and deleted when the run succeeds.
        for (const std::string& entry : ListTree(output + "d")) {
            if (run.outcome == RunOutcome::Extracted) {
                EXPECT_EQ(ReadFileBytes(output + "d/" + entry), ToBytes(entry)) << entry;
            } else {
                EXPECT_TRUE(IsLink(output + "d/" + entry)) << entry;
            }
        }
        if (round % 2 == 0) {
            EXPECT_EQ(run.outcome, RunOutcome::Failed) << round;
        }
        system(("rm -rf '" + output + "d'").c_str());
    }
    EXPECT_GT(planted, 0) << "the planter never got a link in";
}

TEST_F(RaceTest, FolderSwappedDuringALongWriteIsRolledBackWhereItWent) {
    // d\big is written in many pieces; while it is, d becomes a link to the victim's folder.
    Bytes big(8 * 1024 * 1024);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    const Bytes payload =
        Join({DirectoryRecord("d"), FileRecord("d\\big", big), FileRecord("d\\after", Content)});
    bool swapped = false;
    int itemsSeen = 0;
    const CoreRunRecord run = Run(payload, false, [&](const StatusEvent& event, int) -> Status {
        if (event.kind == EventItem) ++itemsSeen;
        if (!swapped && itemsSeen == 2 && event.kind == EventProgress) {
            swapped = std::rename((output + "d").c_str(), (output + "d_old").c_str()) == 0 &&
                      symlink(victim.c_str(), (output + "d").c_str()) == 0;
        }
        // Cancelled at the last file: the run rolls back through the link it must not follow.
        if (event.kind == EventCollision && std::strstr(event.collision.proposedPath, "after")) {
            return ErrorUserAbort;
        }
        return 0;
    });
    ASSERT_TRUE(swapped);
    EXPECT_EQ(run.outcome, RunOutcome::Failed);
    ExpectVictimUntouched();
    EXPECT_EQ(ListTree(output), std::vector<std::string>{"d/"});  // the attacker's link alone
    EXPECT_EQ(LinkTarget(output + "d"), victim);
}

TEST_F(RaceTest, DanglingLinkAtTheKeptAsideNameIsLeftAlone) {
    // The user's own dangling link has the name a replaced file would first be kept under.
    Link("nowhere", output + "~ZEMqra0.tmp");
    WriteFileBytes(output + "a.txt", ToBytes("user's a"));
    const TreeSnapshot before = SnapshotTree(output);
    const Bytes payload = Join({FileRecord("a.txt", Content), FileRecord("b.txt", Content)});

    // Cancelled after the replacement: the user's file comes back, the link is as it was.
    const CoreRunRecord failed = Run(payload, true, [](const StatusEvent& event, int) -> Status {
        const bool atB =
            event.kind == EventCollision && std::strstr(event.collision.proposedPath, "b.txt");
        return atB ? ErrorUserAbort : 0;
    });
    EXPECT_EQ(failed.outcome, RunOutcome::Failed);
    EXPECT_EQ(DescribeDifference(before, SnapshotTree(output)), "");
    EXPECT_EQ(LinkTarget(output + "~ZEMqra0.tmp"), "nowhere");

    const CoreRunRecord extracted = Run(payload, true);
    EXPECT_EQ(extracted.outcome, RunOutcome::Extracted);
    EXPECT_EQ(ReadFileBytes(output + "a.txt"), Content);
    EXPECT_EQ(LinkTarget(output + "~ZEMqra0.tmp"), "nowhere");
    EXPECT_EQ(ListTree(output), (std::vector<std::string>{"a.txt", "b.txt", "~ZEMqra0.tmp"}));
}

}  // namespace
