// Faults injected into real runs of archives made by the writer: cut and damaged files, a disk
// that fails or fills up, cancels at every point, folders and files in the way. Every run must
// leave the archive's tree, or give a clear error and leave the output folder byte for byte as
// it was, the user's replaced files included.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/archive_trailer.h"
#include "core/file_system.h"
#include "crypto/block_decryption.h"
#include "tests/core/core_run_record.h"
#include "tests/core/fault_injection_fixture.h"
#include "tests/support/failing_disk.h"
#include "tests/support/injection_guard.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tree_snapshot.h"

namespace {

class FaultInjectionTest : public FaultFixture {};

// The two states the output folder starts from: empty, and holding the user's own files, some
// of which the archive replaces (the user agrees: they are moved aside and must come back).
const OutputStart BothStarts[] = {OutputStart::Empty, OutputStart::UsersFilesReplaced};

TEST_F(FaultInjectionTest, ArchiveCutAtEveryBlockBoundaryAndBetween) {
    const Bytes archive = MakeArchive(ArchiveShape::Medium);
    const ArchiveLayout layout = LayoutOf(archive);
    std::vector<std::size_t> cuts = {0,
                                     1,
                                     6,
                                     layout.dataOffset - 1,
                                     archive.size() - 1,
                                     archive.size() - TrailerSize,
                                     archive.size() - TrailerSize / 2};
    for (std::size_t at = layout.dataOffset; at < layout.dataEnd; at += BlockSize) {
        cuts.push_back(at);        // a block boundary
        cuts.push_back(at + 1);    // just after it
        cuts.push_back(at + 200);  // inside the block
        cuts.push_back(at + BlockSize - 1);
    }
    cuts.push_back(layout.dataEnd);  // only the trailer is missing
    for (const OutputStart start : BothStarts) {
        for (const std::size_t cut : cuts) {
            if (cut >= archive.size()) continue;
            const Bytes head(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(cut));
            // The file simply ends there (the trailer is lost with the rest) ...
            RunAndExpectIdenticalOrUntouched(head, start, "cut at " + std::to_string(cut));
            // ... or a damaged copy kept its trailer: the data region ends early.
            if (cut >= layout.dataOffset && cut < layout.dataEnd) {
                const Bytes trailer(archive.end() - TrailerSize, archive.end());
                RunAndExpectIdenticalOrUntouched(Join({head, trailer}), start,
                                                 "data cut at " + std::to_string(cut));
            }
        }
    }
}

TEST_F(FaultInjectionTest, WalkingBitFlipsOverTheTrailerAndASampleOfTheData) {
    // A flip in the salt, the iteration count or the check value makes the passphrase check
    // fail: a clean refusal. One in the stub or the reserved field changes nothing.
    const Bytes archive = MakeArchive(ArchiveShape::Medium);
    const ArchiveLayout layout = LayoutOf(archive);
    std::vector<std::size_t> bits;
    for (std::size_t bit = (archive.size() - TrailerSize) * 8; bit < archive.size() * 8; ++bit) {
        bits.push_back(bit);
    }
    for (std::size_t bit = layout.dataOffset * 8; bit < layout.dataEnd * 8; bit += 331) {
        bits.push_back(bit);  // every block, every bit position over the sample
    }
    bits.push_back(8 * 3);  // the stub
    for (const OutputStart start : BothStarts) {
        for (const std::size_t bit : bits) {
            Bytes flipped = archive;
            flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            RunAndExpectIdenticalOrUntouched(flipped, start, "bit " + std::to_string(bit));
        }
    }
}

TEST_F(FaultInjectionTest, DiskFullFromEveryWrite) {
    const Bytes archive = MakeArchive(ArchiveShape::Small);
    const ExpectDiskFaultsInjected guard("a disk full from every byte");
    for (const OutputStart start : BothStarts) {
        int failures = 0;
        for (long write = 0;; ++write) {
            DiskFaultPlan plan;
            plan.failBytesFrom = write;
            PlanDiskFaults(plan);
            const CoreRunRecord run = RunAndExpectIdenticalOrUntouched(
                archive, start, "bytes fail from " + std::to_string(write), &FailingDisk);
            if (run.outcome == RunOutcome::Extracted) break;
            EXPECT_EQ(run.status, ErrorCannotCreateFile) << write;
            EXPECT_EQ(DiskFaultsSoFar().injected, 1) << write;  // the full disk stopped the run
            ++failures;
        }
        EXPECT_EQ(failures, static_cast<int>(ContentBytes(ArchiveShape::Small)));
    }
}

TEST_F(FaultInjectionTest, EveryFileSystemCallFailingOnce) {
    // Directories made, files opened, bytes written, files closed, files moved aside.
    const Bytes archive = MakeArchive(ArchiveShape::Small);
    const ExpectDiskFaultsInjected guard("every call failing once");
    for (const OutputStart start : BothStarts) {
        for (long call = 0;; ++call) {
            DiskFaultPlan plan;
            plan.failCall = call;
            PlanDiskFaults(plan);
            const CoreRunRecord run = RunAndExpectIdenticalOrUntouched(
                archive, start, "call " + std::to_string(call) + " fails", &FailingDisk);
            // A failure that changes nothing (a folder that was there anyway) may go unseen;
            // the check above has made sure of that.
            if (DiskFaultsSoFar().calls <= call) break;  // no call was left to fail
            EXPECT_EQ(DiskFaultsSoFar().injected, 1) << call;
            static_cast<void>(run);
        }
    }
}

TEST_F(FaultInjectionTest, CancelAtEveryStatusEvent) {
    const Bytes archive = MakeArchive(ArchiveShape::Medium);
    for (const OutputStart start : BothStarts) {
        int cancels = 0;
        for (int k = 1;; ++k) {
            const auto cancel = [k](const StatusEvent&, int number) {
                return number == k ? ErrorUserAbort : 0;
            };
            const CoreRunRecord run = RunAndExpectIdenticalOrUntouched(
                archive, start, "cancel at event " + std::to_string(k), nullptr, cancel);
            if (run.events < k) break;  // the run ended before event k
            // The last event is the final progress, whose answer changes nothing.
            if (run.outcome == RunOutcome::Extracted) {
                EXPECT_EQ(k, run.events) << "only the final progress may be ignored";
                continue;
            }
            EXPECT_EQ(run.status, ErrorUserAbort) << k;
            EXPECT_TRUE(run.errorCodes.empty()) << k;
            ++cancels;
        }
        EXPECT_GT(cancels, 10);
    }
}

TEST_F(FaultInjectionTest, UnwritableOutputFolder) {
    const Bytes archive = MakeArchive(ArchiveShape::Small);
    const std::string why = MakeOutputUnwritable();
    if (!why.empty()) GTEST_SKIP() << why;
    for (const bool overwrite : {false, true}) {
        const CoreRunRecord run = RunAndExpectIdenticalOrUntouched(archive, OutputStart::AsItIs,
                                                                   overwrite ? "overwrite" : "keep",
                                                                   nullptr, nullptr, overwrite);
        EXPECT_EQ(run.outcome, RunOutcome::Failed);
    }
}

TEST_F(FaultInjectionTest, ReadOnlyFileOfTheUsersReplaced) {
    const Bytes archive = MakeArchive(ArchiveShape::Small);
    // Replaced after success: no copy of it is left behind.
    PrepareOutput(OutputStart::UsersFilesReplaced);
    MakeReadOnly(Output("top.bin"));
    CoreRunRecord run = RunAndExpectIdenticalOrUntouched(archive, OutputStart::AsItIs, "success");
    EXPECT_EQ(run.outcome, RunOutcome::Extracted);

    // Put back after a failure, still read-only.
    PrepareOutput(OutputStart::UsersFilesReplaced);
    MakeReadOnly(Output("top.bin"));
    const Bytes damaged = DamageLastBlock(archive);
    run = RunAndExpectIdenticalOrUntouched(damaged, OutputStart::AsItIs, "failure");
    EXPECT_EQ(run.outcome, RunOutcome::Failed);
    EXPECT_TRUE(IsReadOnly(Output("top.bin")));
}

TEST_F(FaultInjectionTest, FolderWhereAFileShouldGo) {
    const Bytes archive = MakeArchive(ArchiveShape::Small);
    for (const bool overwrite : {false, true}) {
        PrepareOutput(OutputStart::Empty);
        MakeDirectory(Output("top.bin"));
        WriteFileBytes(Output("top.bin/inside.txt"), ToBytes("the user's"));
        const CoreRunRecord run = RunAndExpectIdenticalOrUntouched(archive, OutputStart::AsItIs,
                                                                   overwrite ? "overwrite" : "keep",
                                                                   nullptr, nullptr, overwrite);
        EXPECT_EQ(run.outcome, RunOutcome::Failed);
    }
}

TEST_F(FaultInjectionTest, FileWhereAFolderShouldGo) {
    // docs\sub is an empty folder of the archive, docs holds its files: neither may be left out
    // because a file of the user's has its name.
    const Bytes archive = MakeArchive(ArchiveShape::Small);
    for (const std::string folder : {"docs/sub", "docs"}) {
        PrepareOutput(OutputStart::Empty);
        if (folder == "docs/sub") MakeDirectory(Output("docs"));
        WriteFileBytes(Output(folder), ToBytes("the user's file"));
        const CoreRunRecord run =
            RunAndExpectIdenticalOrUntouched(archive, OutputStart::AsItIs, "a file at " + folder);
        EXPECT_EQ(run.outcome, RunOutcome::Failed) << folder;
        EXPECT_EQ(run.status, ErrorCannotCreateFile) << folder;
        ASSERT_EQ(run.errorSubjects.size(), 1u) << folder;
        std::string subject = run.errorSubjects.front();  // the archive's '\\' on every system
        for (char& c : subject) {
            if (c == '\\') c = NativeSeparator;
        }
        EXPECT_EQ(subject, Output(folder));
        EXPECT_EQ(ReadFileBytes(Output(folder)), ToBytes("the user's file"));
    }
}

TEST_F(FaultInjectionTest, ReplacedFilesComeBackAfterALateFailure) {
    const Bytes archive = MakeArchive(ArchiveShape::Medium);
    PrepareOutput(OutputStart::UsersFilesReplaced);
    const Bytes usersReadme = ReadFileBytes(Output("docs/readme.txt"));
    const Bytes usersTop = ReadFileBytes(Output("top.bin"));
    // The damage is in the last block: every file has been replaced by then.
    const CoreRunRecord run =
        RunAndExpectIdenticalOrUntouched(DamageLastBlock(archive), OutputStart::AsItIs, "late");
    EXPECT_EQ(run.outcome, RunOutcome::Failed);
    EXPECT_EQ(run.status, ErrorDamagedArchive);
    EXPECT_EQ(ReadFileBytes(Output("docs/readme.txt")), usersReadme);
    EXPECT_EQ(ReadFileBytes(Output("top.bin")), usersTop);
}

TEST_F(FaultInjectionTest, FullDiskAtSeveralFillLevels) {
    const Bytes archive = MakeArchive(ArchiveShape::Large);
    const std::string why = MountSmallDisk();
    if (!why.empty()) GTEST_SKIP() << why;
    int extracted = 0, refused = 0;
    for (const OutputStart start : BothStarts) {
        for (const std::size_t freeBytes :
             {0u, 4096u, 16384u, 40960u, 65536u, 98304u, 131072u, 196608u}) {
            const std::string what =
                "free " + std::to_string(freeBytes) + (start == OutputStart::Empty ? "" : " +");
            if (!FillSmallDiskLeaving(freeBytes, start)) {
                ADD_FAILURE() << "cannot fill the disk to " << what;
                continue;
            }
            const CoreRunRecord run =
                RunAndExpectIdenticalOrUntouched(archive, OutputStart::AsItIs, what);
            (run.outcome == RunOutcome::Extracted ? extracted : refused)++;
        }
    }
    // The levels straddle the archive's size.
    EXPECT_GT(extracted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
