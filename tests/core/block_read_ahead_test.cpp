// The blocks read and decrypted ahead on the second thread are the reader's own: the same
// bytes, the same progress events at the same points, the same blocks loaded, whether the
// data ends inside a chunk, on a chunk's end, after the ring has gone round, or in a file cut
// short; and stopping at any point returns.
#include "core/block_read_ahead.h"

#include <gtest/gtest.h>

#include "core/block_reader.h"
#include "crypto/block_decryption.h"
#include "tests/core/extraction_harness.h"

namespace {

Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 509);
    return bytes;
}

constexpr std::size_t Chunk = std::size_t{ReadAheadChunkBlocks} * BlockSize;
constexpr std::size_t Ring = Chunk * ReadAheadChunks;

// What one reader handed out and saw.
struct ReaderLook {
    Bytes bytes;
    std::vector<uint64_t> progressDone;
    std::vector<std::size_t> progressAtByte;  // bytes handed out when each event came
    uint64_t blocksRead = 0;
    Status status = StatusOk;
};

ReaderLook ReadThrough(const std::string& path, const ArchiveTrailer& trailer,
                       const Cast5Context* key, bool readAhead, std::size_t stopAtByte) {
    RecordingHandler handler;
    ReaderLook look;
    handler.answer = [&](const StatusEvent& event) -> Status {
        look.progressDone.push_back(event.progress.done);
        look.progressAtByte.push_back(look.bytes.size());
        return look.bytes.size() >= stopAtByte ? ErrorUserAbort : StatusOk;
    };
    ManualPipeline reader(path, trailer, key, &handler);
    BlockReadAhead* ahead = nullptr;
    if (readAhead) {
        ahead = StartBlockReadAhead(&reader.pipeline);
        EXPECT_NE(ahead, nullptr);
    }
    for (int next; (next = ReadArchiveByte(&reader.pipeline)) != EndOfData;) {
        look.bytes.push_back(static_cast<uint8_t>(next));
    }
    StopBlockReadAhead(&reader.pipeline, ahead);
    look.blocksRead = reader.pipeline.reading.blocksRead;
    look.status = reader.pipeline.status;
    return look;
}

struct Case {
    const char* what;
    std::size_t dataLength;
    std::size_t cutAfterBytes;  // 0: the whole file
    std::size_t stopAtByte;     // the handler stops the run at the first event from here
};

TEST(BlockReadAheadTest, HandsOutWhatTheReaderReadsItself) {
    const std::size_t whole = SIZE_MAX;
    const Case cases[] = {
        {"empty", 0, 0, whole},
        {"one byte", 1, 0, whole},
        {"one block", BlockSize, 0, whole},
        {"a chunk less one byte", Chunk - 1, 0, whole},
        {"a chunk", Chunk, 0, whole},
        {"the whole ring", Ring, 0, whole},
        {"round the ring twice and more", 2 * Ring + 700, 0, whole},
        {"file cut inside a block of the third chunk", 3 * Chunk, 2 * Chunk + 700, whole},
        {"stopped by the handler in the second round", 3 * Ring, 0, Ring + 5 * 5120},
        {"stopped by the handler at the first event", 3 * Ring, 0, 0},
    };
    TempDirectory temp;
    const std::string path = temp / "archive.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureArchive archive;
        archive.data = Pattern(c.dataLength);
        archive.data.resize(c.dataLength + 900, 0xEE);  // beyond dataLength: never handed out
        archive.dataLength = c.dataLength;
        if (c.cutAfterBytes != 0) archive.cutAfterBytes = c.cutAfterBytes;
        const ArchiveTrailer trailer = WriteFixtureArchive(path, archive);
        const FixtureKey key(archive);

        const ReaderLook alone = ReadThrough(path, trailer, key.get(), false, c.stopAtByte);
        const ReaderLook ahead = ReadThrough(path, trailer, key.get(), true, c.stopAtByte);
        if (c.cutAfterBytes == 0 && c.stopAtByte == whole) {
            EXPECT_EQ(alone.bytes, Pattern(c.dataLength));  // the fixture reads back
        }
        EXPECT_EQ(ahead.bytes, alone.bytes);
        EXPECT_EQ(ahead.progressDone, alone.progressDone);
        EXPECT_EQ(ahead.progressAtByte, alone.progressAtByte);
        EXPECT_EQ(ahead.blocksRead, alone.blocksRead);
        EXPECT_EQ(ahead.status, alone.status);
        if (c.stopAtByte != whole) {
            EXPECT_EQ(ahead.status, ErrorUserAbort);
        }
    }
}

TEST(BlockReadAheadTest, StopsWhereverTheReaderLeavesOff) {
    TempDirectory temp;
    const std::string path = temp / "archive.exe";
    FixtureArchive archive;
    archive.data = Pattern(4 * Ring);
    const ArchiveTrailer trailer = WriteFixtureArchive(path, archive);
    const FixtureKey key(archive);
    // Before any block is taken, inside a chunk, on a chunk's end, with the ring full.
    for (std::size_t blocks : {std::size_t{0}, std::size_t{1}, std::size_t{ReadAheadChunkBlocks},
                               std::size_t{ReadAheadChunkBlocks} * ReadAheadChunks + 3}) {
        SCOPED_TRACE(blocks);
        RecordingHandler handler;
        ManualPipeline reader(path, trailer, key.get(), &handler);
        BlockReadAhead* readAhead = StartBlockReadAhead(&reader.pipeline);
        ASSERT_NE(readAhead, nullptr);
        Bytes taken(blocks * BlockSize);
        bool endOfData = false;
        ASSERT_EQ(ReadArchiveBytes(&reader.pipeline, taken.data(), taken.size(), &endOfData),
                  taken.size());
        ASSERT_EQ(reader.pipeline.reading.blocksRead, blocks);
        ASSERT_EQ(taken, Bytes(archive.data.begin(), archive.data.begin() + taken.size()));
        StopBlockReadAhead(&reader.pipeline, readAhead);  // a thread left waiting would hang here
    }
}

}  // namespace
