#pragma once

// The fixture of the fault-injection suites: archives made by the writer from a small real
// tree, an output folder that starts empty or with the user's files, and the one check every
// run must pass. The disk that fails on demand is tests/support/failing_disk.h.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/file_system.h"
#include "tests/core/core_run_record.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tree_snapshot.h"

enum class ArchiveShape {
    Small,   // two folders (one empty), an empty file and two small ones: a few hundred bytes
    Medium,  // and a 12,000-byte file that does not compress: some 25 blocks
    Large,   // the same file at 110,000 bytes
};

// Bytes of all the shape's files together: one write each.
std::size_t ContentBytes(ArchiveShape shape);

enum class OutputStart {
    Empty,               // nothing in the output folder
    UsersFilesReplaced,  // the user's files, two of them with names the archive replaces
    AsItIs,              // whatever the test left there
};

struct ArchiveLayout {
    std::size_t dataOffset;  // first encrypted block
    std::size_t dataLength;  // the zlib stream's bytes from there
    std::size_t dataEnd;     // where the trailer starts (after the last block)
};
ArchiveLayout LayoutOf(const Bytes& archive);

class FaultFixture : public ::testing::Test {
   protected:
    FaultFixture();
    ~FaultFixture() override;

    // Makes the shape's tree and an archive of it with the writer; returns the archive's bytes.
    Bytes MakeArchive(ArchiveShape shape);
    // Empties the output folder and puts the start's files in it.
    void PrepareOutput(OutputStart start);
    // output + relative ('/' turned into the native separator).
    std::string Output(const std::string& relative) const;

    // Writes `archive`, prepares the output folder, runs the program on it (with the given
    // disk, interruption, and replacing existing files when `overwrite`) and checks the
    // outcome: the archive's tree, or a clear error and everything as before. Failures name
    // `what`.
    CoreRunRecord RunAndExpectIdenticalOrUntouched(
        const Bytes& archive, OutputStart start, const std::string& what,
        const FileSystem* fileSystem = nullptr,
        std::function<Status(const StatusEvent&, int)> interrupt = nullptr, bool overwrite = true);

    // The parts of a run for a test that drives it itself: the archive written where runs find
    // it, the settings of a run of it into the output folder, what the folder and its
    // sentinel hold, and the archive's tree laid over a snapshot of them.
    void WriteArchive(const Bytes& archive);
    CoreRunSettings RunSettings(bool overwrite) const;
    TreeSnapshot SnapshotArea() const;
    TreeSnapshot ExtractedOver(const TreeSnapshot& before) const;

    // A copy of the archive with the last byte of its stream changed.
    static Bytes DamageLastBlock(const Bytes& archive);

    void MakeReadOnly(const std::string& path);
    bool IsReadOnly(const std::string& path);

    // Makes the output folder one that nothing can be created in; a reason to skip when this
    // system cannot (root ignores permissions, and a read-only mount needs Linux and root).
    std::string MakeOutputUnwritable();
    // Puts a 256 KiB disk (tmpfs) under the output folder and its sentinel; a reason to skip
    // when that cannot be done (it needs Linux and root).
    std::string MountSmallDisk();
    // Prepares the output folder and fills the small disk until `freeBytes` are left.
    bool FillSmallDiskLeaving(std::size_t freeBytes, OutputStart start);

   private:
    void Unmount();

    TempDirectory temp_;
    std::string area_;         // holds the output folder and a sentinel beside it
    std::string output_;       // area_ + "out", ending with the native separator
    std::string archivePath_;  // the archive the program runs on
    TreeSnapshot sourceTree_;  // the archive's tree as it must appear below the output folder
    bool mounted_ = false;
};
