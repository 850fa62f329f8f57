#include "core/block_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "crypto/block_decryption.h"
#include "tests/core/extraction_harness.h"

namespace {

Bytes Counting(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return bytes;
}

class BlockReaderTest : public ::testing::Test {
   protected:
    TempDirectory temp;
    std::string path = temp / "archive.exe";
    RecordingHandler handler;
};

TEST_F(BlockReaderTest, EndsAfterDataLengthBytes) {
    struct Case {
        std::size_t dataLength;
        uint64_t blocksReadAtEnd;  // a length on a block boundary reads one block more
    };
    for (const Case& c :
         {Case{0, 1}, Case{1, 1}, Case{511, 1}, Case{512, 2}, Case{1000, 2}, Case{1024, 3}}) {
        FixtureArchive archive;
        archive.data = Counting(c.dataLength);
        archive.data.resize(c.dataLength + 700,
                            0xEE);  // bytes beyond dataLength are never handed out
        archive.dataLength = c.dataLength;
        const ArchiveTrailer trailer = WriteFixtureArchive(path, archive);
        const FixtureKey key(archive);
        ManualPipeline reader(path, trailer, key.get(), &handler);

        EXPECT_EQ(reader.ReadAll(), Counting(c.dataLength)) << c.dataLength;
        EXPECT_EQ(reader.pipeline.reading.blocksRead, c.blocksReadAtEnd) << c.dataLength;
        EXPECT_EQ(ReadArchiveByte(&reader.pipeline), EndOfData);
        EXPECT_EQ(reader.pipeline.status, StatusOk);
    }
}

TEST_F(BlockReaderTest, ProgressBeforeEveryTenthBlock) {
    FixtureArchive archive;
    archive.data = Counting(25 * 512);
    const ArchiveTrailer trailer = WriteFixtureArchive(path, archive);
    const FixtureKey key(archive);
    ManualPipeline reader(path, trailer, key.get(), &handler);

    std::vector<uint64_t> doneAtByte;  // bytes handed out when each event arrived
    std::size_t handedOut = 0;
    handler.answer = [&](const StatusEvent&) {
        doneAtByte.push_back(handedOut);
        return 0;
    };
    while (ReadArchiveByte(&reader.pipeline) != EndOfData) ++handedOut;

    const std::vector<RecordedEvent> progress = handler.OfKind(EventProgress);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0].done, 0u);
    EXPECT_EQ(progress[1].done, 5120u);
    EXPECT_EQ(progress[2].done, 10240u);
    for (const RecordedEvent& event : progress) EXPECT_EQ(event.total, 25u * 512);
    EXPECT_EQ(doneAtByte, (std::vector<uint64_t>{0, 5120, 10240}));
}

TEST_F(BlockReaderTest, HandlersAbortStopsAtOnce) {
    FixtureArchive archive;
    archive.data = Counting(30 * 512);
    const ArchiveTrailer trailer = WriteFixtureArchive(path, archive);
    const FixtureKey key(archive);
    ManualPipeline reader(path, trailer, key.get(), &handler);
    handler.answer = [](const StatusEvent& event) {
        return event.progress.done == 5120 ? ErrorUserAbort : 0;
    };

    EXPECT_EQ(reader.ReadAll().size(), 5120u);
    EXPECT_EQ(reader.pipeline.status, ErrorUserAbort);
    EXPECT_EQ(reader.pipeline.reading.blocksRead, 10u);  // block 10 is never read
    EXPECT_EQ(ReadArchiveByte(&reader.pipeline), EndOfData);
    EXPECT_EQ(handler.OfKind(EventProgress).size(), 2u);  // and no further event is sent
    EXPECT_TRUE(handler.OfKind(EventError).empty());
}

TEST_F(BlockReaderTest, MissingBytesOfATruncatedFileReadAsZerosBeforeDecryption) {
    FixtureArchive archive;
    archive.data = Counting(1024);
    archive.cutAfterBytes = 700;  // block 1 has 188 bytes, the file ends there
    const ArchiveTrailer trailer = WriteFixtureArchive(path, archive);
    const FixtureKey key(archive);

    // What the second block decrypts to when its missing 324 bytes are zeros.
    Bytes stored = ReadFileBytes(path);
    uint8_t raw[BlockSize] = {};
    std::memcpy(raw, &stored[trailer.dataOffset + 512], 188);
    uint8_t expected[BlockSize];
    DecryptBlock(&trailer, key.get(), 1, raw, expected);

    ManualPipeline reader(path, trailer, key.get(), &handler);
    const Bytes read = reader.ReadAll();
    ASSERT_EQ(read.size(), 1024u);
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 512),
              Bytes(archive.data.begin(), archive.data.begin() + 512));
    EXPECT_EQ(Bytes(read.begin() + 512, read.end()), Bytes(expected, expected + BlockSize));
    EXPECT_EQ(reader.pipeline.status, StatusOk);
    EXPECT_TRUE(handler.OfKind(EventError).empty());
}

TEST_F(BlockReaderTest, CountsBytesBeyondFourGibibytes) {
    // A reader deep into a large archive: 2^23 + 2 blocks (just over 4 GiB) already read, a
    // multiple of ten, so a progress event comes first.
    const uint64_t blocksBefore = (uint64_t{1} << 23) + 2;
    FixtureArchive archive;
    archive.data = Counting(512);
    archive.firstBlockNumber = static_cast<uint32_t>(blocksBefore);
    archive.dataLength = blocksBefore * 512 + 3;
    const ArchiveTrailer trailer = WriteFixtureArchive(path, archive);
    const FixtureKey key(archive);
    ManualPipeline reader(path, trailer, key.get(), &handler);
    reader.pipeline.reading.blocksRead = blocksBefore;
    reader.pipeline.reading.position = 512;

    EXPECT_EQ(reader.ReadAll(), Counting(3));
    const std::vector<RecordedEvent> progress = handler.OfKind(EventProgress);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].done, blocksBefore * 512);
    EXPECT_EQ(progress[0].total, blocksBefore * 512 + 3);
}

TEST_F(BlockReaderTest, BlockNumbersWrapAtThirtyTwoBits) {
    const uint64_t blocksBefore = uint64_t{1} << 32;  // the next block is numbered 0 again
    FixtureArchive archive;
    archive.data = Counting(512);
    archive.firstBlockNumber = 0;
    archive.dataLength = blocksBefore * 512 + 512;
    const ArchiveTrailer trailer = WriteFixtureArchive(path, archive);
    const FixtureKey key(archive);
    ManualPipeline reader(path, trailer, key.get(), &handler);
    reader.pipeline.reading.blocksRead = blocksBefore;
    reader.pipeline.reading.position = 512;

    Bytes read;
    for (int i = 0; i < 512; ++i)
        read.push_back(static_cast<uint8_t>(ReadArchiveByte(&reader.pipeline)));
    EXPECT_EQ(read, Counting(512));
}

}  // namespace

// Runs of any length hand out what the same number of single calls would, with the same blocks
// read and each progress event sent at the same point of the reading.
TEST_F(BlockReaderTest, RunsOfAnyLengthActAsSingleBytes) {
    struct Outcome {
        Bytes bytes;
        uint64_t blocksRead;
        Status status;
        std::vector<uint64_t> readerAtProgress;  // blocks read and position, and done
        bool operator==(const Outcome& o) const {
            return bytes == o.bytes && blocksRead == o.blocksRead && status == o.status &&
                   readerAtProgress == o.readerAtProgress;
        }
    };
    for (std::size_t dataLength : {0, 1, 511, 512, 1000, 1024, 25 * 512 + 7}) {
        for (bool abortAtSecondProgress : {false, true}) {
            FixtureArchive archive;
            archive.data = Counting(dataLength);
            archive.data.resize(dataLength + 700, 0xEE);
            archive.dataLength = dataLength;
            const ArchiveTrailer trailer = WriteFixtureArchive(path, archive);
            const FixtureKey key(archive);
            auto drive = [&](unsigned seed) {
                RecordingHandler events;
                ManualPipeline reader(path, trailer, key.get(), &events);
                Outcome outcome{};
                events.answer = [&](const StatusEvent& event) {
                    outcome.readerAtProgress.insert(
                        outcome.readerAtProgress.end(),
                        {reader.pipeline.reading.blocksRead, reader.pipeline.reading.position,
                         event.progress.done});
                    return abortAtSecondProgress && event.progress.done != 0 ? ErrorUserAbort : 0;
                };
                std::mt19937 random(seed);
                for (bool end = false; !end;) {
                    if (seed == 0) {
                        const int next = ReadArchiveByte(&reader.pipeline);
                        end = next == EndOfData;
                        if (!end) outcome.bytes.push_back(static_cast<uint8_t>(next));
                        continue;
                    }
                    const std::size_t capacity = random() % 1500;
                    uint8_t buffer[1500];
                    const std::size_t count =
                        ReadArchiveBytes(&reader.pipeline, buffer, capacity, &end);
                    EXPECT_EQ(end, count < capacity);
                    outcome.bytes.insert(outcome.bytes.end(), buffer, buffer + count);
                }
                outcome.blocksRead = reader.pipeline.reading.blocksRead;
                outcome.status = reader.pipeline.status;
                return outcome;
            };
            const Outcome expected = drive(0);
            for (unsigned seed : {1u, 2u, 3u, 4u}) {
                EXPECT_TRUE(drive(seed) == expected) << dataLength << ", seed " << seed;
            }
        }
    }
}
