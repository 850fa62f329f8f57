#include "core/extraction_run.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/core/extraction_harness.h"

namespace {

Bytes Noise(std::size_t size) {
    Bytes noise(size);
    uint32_t state = 1;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((state = state * 69069u + 1u) >> 24);
    return noise;
}

// Records for everything below folder, a directory's record before anything inside it.
Bytes RecordsOfTree(const std::string& folder) {
    Bytes payload;
    for (const std::string& entry : ListTree(folder)) {
        std::string name = entry;
        const bool directory = name.back() == '/';
        if (directory) name.pop_back();
        const std::string source = folder + name;
        for (char& c : name) {
            if (c == '/') c = '\\';
        }
        const Bytes record =
            directory ? DirectoryRecord(name) : FileRecord(name, ReadFileBytes(source));
        payload.insert(payload.end(), record.begin(), record.end());
    }
    return payload;
}

class RunTest : public ExtractionTest {};

TEST_F(RunTest, RoundTripOfARealTree) {
    TempDirectory source;
    MakeDirectory(source / "bin");
    const Bytes executable = ReadFileBytes(RunningExecutablePath());
    ASSERT_GT(executable.size(), 100000u);
    WriteFileBytes(source / "bin/program.exe", executable);
    MakeDirectory(source / "docs");
    MakeDirectory(source / "docs/nested");
    MakeDirectory(source / "docs/nested/deeper");
    MakeDirectory(source / "empty");
    WriteFileBytes(source / "docs/readme.txt", ToBytes("Line one\r\nLine two\n\x1a trailing"));
    WriteFileBytes(source / "docs/nested/empty.dat", {});
    WriteFileBytes(source / "docs/nested/deeper/zeros", Bytes(70000, 0));
    WriteFileBytes(source / "top.bin", Bytes{0, 0xFF, 0x0D, 0x0A, 0x1A, 0});

    ASSERT_EQ(Extract(RecordsOfTree(source.path())), StatusOk);
    EXPECT_TRUE(handler.OfKind(EventError).empty());
    const std::vector<std::string> tree = ListTree(source.path());
    ASSERT_EQ(ListTree(output), tree);
    for (const std::string& entry : tree) {
        if (entry.back() == '/') continue;
        EXPECT_EQ(ReadFileBytes(Out(entry)), ReadFileBytes(source / entry)) << entry;
    }
    EXPECT_EQ(CreatedPaths().size(), tree.size());
    // The archive is closed: it can go at once (Windows refuses to delete an open file).
    EXPECT_EQ(std::remove(archivePath.c_str()), 0);
}

TEST_F(RunTest, EndsWithFullProgressWhetherItSucceedsOrNot) {
    const Bytes good = FileRecord("a", Bytes(20000, 9));
    FixtureArchive archive;
    archive.data = ZlibCompress(good);
    ASSERT_EQ(ExtractArchive(archive), StatusOk);
    ASSERT_FALSE(handler.events.empty());
    EXPECT_EQ(handler.events.back().kind, EventProgress);
    EXPECT_EQ(handler.events.back().done, archive.data.size());
    EXPECT_EQ(handler.events.back().total, archive.data.size());
    RollBackCreatedItems(&created);

    handler.events.clear();
    handler.answer = [](const StatusEvent& event) {
        return event.kind == EventItem ? ErrorUserAbort : 0;
    };
    EXPECT_EQ(ExtractArchive(archive), ErrorUserAbort);
    EXPECT_EQ(handler.events.back().kind, EventProgress);
    EXPECT_EQ(handler.events.back().done, archive.data.size());
}

TEST_F(RunTest, CancelDuringReadingIsTheStatusAndNoErrorIsReported) {
    FixtureArchive archive;
    archive.data = ZlibCompress(FileRecord("big", Noise(200000)));
    int progressSeen = 0;
    // The 10th progress comes after 90 blocks (46,080 bytes) have been read: the writer, which
    // lags the reader by up to the 32 KiB window of inflate, has begun the file by then.
    handler.answer = [&](const StatusEvent& event) {
        return event.kind == EventProgress && ++progressSeen == 10 ? ErrorUserAbort : 0;
    };
    EXPECT_EQ(ExtractArchive(archive), ErrorUserAbort);
    EXPECT_TRUE(handler.OfKind(EventError).empty());
    EXPECT_EQ(CreatedPaths(), std::vector<std::string>{Out("big")});
}

TEST_F(RunTest, ArchiveThatCannotBeReopenedFailsWithoutRunning) {
    FixtureArchive archive;
    archive.data = ZlibCompress(FileRecord("a", ToBytes("a")));
    const ArchiveTrailer trailer = MakeTrailer(archive);
    const FixtureKey key(archive);
    const std::string missing = temp / "gone.exe";
    EXPECT_EQ(RunExtraction(&trailer, key.get(), &created, missing.c_str(), output.c_str(),
                            RecordingHandler::Handle, &handler),
              ErrorCannotOpenArchive);
    ASSERT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(handler.OnlyError().code, ErrorCannotOpenArchive);
    EXPECT_EQ(handler.OnlyError().path, missing);
    EXPECT_EQ(created.head, nullptr);
}

TEST_F(RunTest, DamagedOrShortDataFailsNamingTheArchive) {
    // Spans many blocks, so a wrong block number reaches the stream.
    const Bytes payload = Join({DirectoryRecord("d"), FileRecord("d\\f", Noise(30000))});
    const Bytes stream = ZlibCompress(payload);
    struct Case {
        const char* what;
        FixtureArchive archive;
    };
    std::vector<Case> cases;
    {
        Case c{"a flipped byte", {}};
        c.archive.data = stream;
        c.archive.data[stream.size() / 2] ^= 0x40;
        cases.push_back(c);
    }
    {
        Case c{"a wrong checksum", {}};
        c.archive.data = stream;
        c.archive.data.back() ^= 1;
        cases.push_back(c);
    }
    {
        Case c{"dataLength short of the stream", {}};
        c.archive.data = stream;
        c.archive.dataLength = stream.size() - 3;
        cases.push_back(c);
    }
    {
        Case c{"a file cut inside its data", {}};
        c.archive.data = stream;
        c.archive.cutAfterBytes = stream.size() / 2;
        cases.push_back(c);
    }
    {
        Case c{"blocks numbered from 1", {}};
        c.archive.data = stream;
        c.archive.firstBlockNumber = 1;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        handler.events.clear();
        EXPECT_EQ(ExtractArchive(c.archive), ErrorDamagedArchive) << c.what;
        const RecordedEvent error = handler.OnlyError();
        EXPECT_EQ(error.code, ErrorDamagedArchive) << c.what;
        EXPECT_EQ(error.path, archivePath) << c.what;
        RollBackCreatedItems(&created);
        EXPECT_TRUE(ListTree(output).empty()) << c.what;
    }
}

TEST_F(RunTest, FirstStatusStaysWhenTheStreamIsAlsoDamaged) {
    // The writer stops on a refused name; the stream is cut short as well.
    FixtureArchive archive;
    archive.data =
        ZlibCompress(Join({FileRecord("..", ToBytes("x")), FileRecord("b", Bytes(9000, 1))}));
    archive.dataLength = archive.data.size() - 2;
    EXPECT_EQ(ExtractArchive(archive), ErrorCannotCreateFile);
    EXPECT_EQ(handler.OnlyError().code, ErrorCannotCreateFile);
}

}  // namespace
