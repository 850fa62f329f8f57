#include "core/payload_inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/core/extraction_harness.h"

namespace {

// Content that compresses well, in which a lost or repeated power-of-two run of bytes shows.
Bytes Periodic(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i % 251) * 3);
    return bytes;
}

Bytes Noise(std::size_t size) {
    Bytes bytes(size);
    uint32_t state = 12345;
    for (uint8_t& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// Bytes a zlib stream yields from its first `inputBytes` bytes alone.
std::size_t InflatedFromPrefix(const Bytes& stream, std::size_t inputBytes) {
    z_stream zs{};
    EXPECT_EQ(inflateInit(&zs), Z_OK);
    Bytes sink(1 << 16);
    zs.next_in = const_cast<uint8_t*>(stream.data());
    zs.avail_in = static_cast<uInt>(inputBytes);
    int result = Z_OK;
    while (result == Z_OK) {
        zs.next_out = sink.data();
        zs.avail_out = static_cast<uInt>(sink.size());
        result = inflate(&zs, Z_SYNC_FLUSH);
        if (zs.avail_in == 0 && zs.avail_out != 0) break;
    }
    const std::size_t produced = zs.total_out;
    inflateEnd(&zs);
    return produced;
}

class InflateTest : public ExtractionTest {
   protected:
    std::string file = Out("f.bin");
};

TEST(ZlibVersionCheck, AcceptsTheVersionTextTheArchivesWereMadeWith) {
    // zlib compares only the first character of the version it is handed.
    z_stream stream{};
    ASSERT_EQ(inflateInit_(&stream, InflateZlibVersion, static_cast<int>(sizeof(z_stream))), Z_OK);
    inflateEnd(&stream);
}

TEST_F(InflateTest, StreamEndingOnAnInputChunkBoundaryEndsWithoutAskingForMore) {
    // A stored stream of exactly two chunks: 2 + 5 + 1013 + 4 bytes.
    const Bytes content = Noise(1013 - 14);
    const Bytes payload = FileRecord("f.bin", content);
    FixtureArchive archive;
    archive.data = ZlibCompress(payload, 0);
    ASSERT_EQ(archive.data.size(), 1024u);
    const ArchiveTrailer trailer = WriteFixtureArchive(archivePath, archive);
    const FixtureKey key(archive);
    ManualPipeline pipeline(archivePath, trailer, key.get(), &handler, output);

    EXPECT_EQ(InflatePayload(&pipeline.pipeline), StatusOk);
    // The reader reports its end only when asked once more, which would read block 2.
    EXPECT_EQ(pipeline.pipeline.blocksRead, 2u);
    EXPECT_EQ(pipeline.pipeline.status, StatusOk);
    EXPECT_EQ(ReadFileBytes(file), content);
}

TEST_F(InflateTest, LastOutputBufferFullWhenTheStreamEnds) {
    for (std::size_t payloadSize : {512, 1536, 4096}) {
        const Bytes content = Periodic(payloadSize - 14);
        ASSERT_EQ(Extract(FileRecord("f.bin", content)), StatusOk) << payloadSize;
        EXPECT_EQ(ReadFileBytes(file), content) << payloadSize;
        DropCreatedItems(&created);
    }
}

TEST_F(InflateTest, FinalChunkInflatingFarBeyondOneBufferLosesAndRepeatsNothing) {
    const Bytes content = Join({Noise(3000), Periodic(3 * 1024 * 1024 + 77)});
    const Bytes payload = FileRecord("f.bin", content);
    const Bytes stream = ZlibCompress(payload, 9);
    // The last input chunk must leave many times 512 bytes to drain, so the output buffer
    // grows several times.
    const std::size_t lastChunkStart = (stream.size() - 1) / 512 * 512;
    ASSERT_LT(InflatedFromPrefix(stream, lastChunkStart) + 8192, payload.size());

    FixtureArchive archive;
    archive.data = stream;
    ASSERT_EQ(ExtractArchive(archive), StatusOk);
    EXPECT_EQ(ReadFileBytes(file), content);
}

TEST_F(InflateTest, DamagedStreamStopsWithTheBytesProducedBeforeTheDamage) {
    const Bytes content = Noise(200000);
    Bytes stream = ZlibCompress(FileRecord("f.bin", content), 0);
    // Stored blocks: header byte, LEN, NLEN, data. Make the second block's type invalid.
    ASSERT_EQ(stream[2] & 1, 0) << "the first block is not the last";
    const std::size_t firstLength = stream[3] | (stream[4] << 8);
    const std::size_t secondHeader = 2 + 5 + firstLength;
    ASSERT_LT(secondHeader + 5, stream.size());
    stream[secondHeader] = 0x07;  // final block of the reserved type 3

    FixtureArchive archive;
    archive.data = stream;
    EXPECT_EQ(ExtractArchive(archive), ErrorDamagedArchive);
    const Bytes written = ReadFileBytes(file);  // still there: rollback is the caller's
    const std::size_t fromFirstBlock = firstLength - 14;
    EXPECT_LE(written.size(), fromFirstBlock);
    EXPECT_GT(written.size() + 512, fromFirstBlock);
    EXPECT_EQ(written, Bytes(content.begin(), content.begin() + written.size()));
}

TEST_F(InflateTest, BytesAfterTheStreamEndAreNeitherInflatedNorRequested) {
    const Bytes content = Noise(5000);
    const Bytes stream = ZlibCompress(FileRecord("f.bin", content));
    FixtureArchive archive;
    // What follows the stream would be a record of its own if it were inflated.
    archive.data = Join({stream, ZlibCompress(DirectoryRecord("extra")), Bytes(3000, 0x5A)});
    const ArchiveTrailer trailer = WriteFixtureArchive(archivePath, archive);
    const FixtureKey key(archive);
    ManualPipeline pipeline(archivePath, trailer, key.get(), &handler, output);

    EXPECT_EQ(InflatePayload(&pipeline.pipeline), StatusOk);
    EXPECT_EQ(pipeline.pipeline.blocksRead, (stream.size() + 511) / 512);
    EXPECT_EQ(ReadFileBytes(file), content);
    EXPECT_FALSE(PathExists(Out("extra")));
}

TEST_F(InflateTest, StreamThatRunsOutOfDataIsDamaged) {
    const Bytes stream = ZlibCompress(FileRecord("f.bin", Noise(5000)));
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, stream.size() / 2, stream.size() - 1}) {
        FixtureArchive archive;
        archive.data = stream;
        archive.dataLength = cut;
        const ArchiveTrailer trailer = WriteFixtureArchive(archivePath, archive);
        const FixtureKey key(archive);
        ManualPipeline pipeline(archivePath, trailer, key.get(), &handler, output);
        EXPECT_EQ(InflatePayload(&pipeline.pipeline), ErrorDamagedArchive) << cut;
        EXPECT_EQ(pipeline.pipeline.status, StatusOk) << "the driver leaves the status alone";
    }
}

TEST_F(InflateTest, DataThatIsNoZlibStreamIsDamaged) {
    FixtureArchive archive;
    archive.data = Noise(2000);
    const ArchiveTrailer trailer = WriteFixtureArchive(archivePath, archive);
    const FixtureKey key(archive);
    ManualPipeline pipeline(archivePath, trailer, key.get(), &handler, output);
    EXPECT_EQ(InflatePayload(&pipeline.pipeline), ErrorDamagedArchive);
    EXPECT_TRUE(ListTree(output).empty());
}

}  // namespace
