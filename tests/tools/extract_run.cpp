/*
 * Lays out in one temporary folder what an extract run needs, then returns options pointing at it.
 * The same passphrase goes in twice, as a line of the file and as converted bytes for the writer,
 * so the run can open the archive.
 */
#include "tests/tools/extract_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/archive_fixture.h"
#include "tools/qra/commands.h"
#include "tools/qra/text_encoding.h"

Options PrepareExtract(const TempDirectory& temp, const std::vector<ArchiveEntry>& entries,
                       const std::string& passphrase) {
    WriteFileBytes(temp / "stub.exe", ToBytes("MZ stub"));
    WriteFileBytes(temp / "pass", ToBytes(passphrase + "\n"));
    // Readable by the owner alone: no warning about it among the notes.
    std::filesystem::permissions(
        temp / "pass", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ArchiveOptions archive;
    archive.iterationCount = 10;
    std::size_t units = 0;
    // EXPECT, since ASSERT cannot be used in a function returning a value; a failure is recorded
    // and setup continues.
    EXPECT_TRUE(PassphraseBytesFromUtf8(passphrase, &archive.passphrase, &units));
    std::string error;
    EXPECT_TRUE(WriteSelfContainedArchive(temp / "stub.exe", entries, archive,
                                          temp / "archive.qra.exe", &error))
        << error;
    Options options;
    options.command = Command::Extract;
    options.directory = temp / "out";
    options.passphraseFile = temp / "pass";
    options.paths = {temp / "archive.qra.exe"};
    MakeDirectory(temp / "out");
    return options;
}
