#include "core/payload_inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/payload_writer.h"
#include "tests/core/extraction_harness.h"
#include "tests/support/archive_fixture.h"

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

// Raw deflate data (no zlib header or trailer) made with a window of 2^windowBits bytes.
Bytes RawDeflate(const Bytes& bytes, int windowBits = 15) {
    return DeflateWith(bytes, 9, -windowBits, Z_DEFAULT_STRATEGY);
}

// The zlib header's second byte for `flags` (FLEVEL and FDICT), its check bits made to hold.
uint8_t CheckedFlags(uint8_t cmf, uint8_t flags) {
    return static_cast<uint8_t>(flags + (31 - (cmf * 256u + flags) % 31) % 31);
}

Bytes BigEndian32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

uint32_t Adler32(const Bytes& bytes) {
    return static_cast<uint32_t>(
        adler32(adler32(0, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// A zlib stream put together from its parts: header, deflate data, Adler-32 of the payload.
Bytes ZlibStream(uint8_t cmf, uint8_t flg, const Bytes& deflated, const Bytes& payload) {
    return Join({Bytes{cmf, flg}, deflated, BigEndian32(Adler32(payload))});
}

class InflateTest : public ExtractionTest {
   protected:
    std::string file = Out("f.bin");
};

// What one run of InflatePayload by hand left.
struct DrivenRun {
    Status ending = StatusOk;
    Status status = StatusOk;
    uint64_t blocksRead = 0;
    std::vector<std::string> tree;  // the output folder
    Bytes file;                     // f.bin, as far as it was written
};

class InflateByHandTest : public InflateTest {
   protected:
    DrivenRun Drive(const FixtureArchive& archive) {
        const ArchiveTrailer trailer = WriteFixtureArchive(archivePath, archive);
        const FixtureKey key(archive);
        ManualPipeline pipeline(archivePath, trailer, key.get(), &handler, output);
        DrivenRun run;
        run.ending = InflatePayload(&pipeline.pipeline);
        run.status = pipeline.pipeline.status;
        run.blocksRead = pipeline.pipeline.reading.blocksRead;
        CloseUnfinishedOutputFile(&pipeline.pipeline);
        run.tree = ListTree(output);
        if (PathExists(file)) run.file = ReadFileBytes(file);
        return run;  // the pipeline removes what it made
    }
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
    EXPECT_EQ(pipeline.pipeline.reading.blocksRead, 2u);
    EXPECT_EQ(pipeline.pipeline.status, StatusOk);
    EXPECT_EQ(ReadFileBytes(file), content);
}

TEST_F(InflateTest, LastOutputBufferFullWhenTheStreamEnds) {
    for (std::size_t payloadSize : {512, 1536, 4096}) {
        const Bytes content = Periodic(payloadSize - 14);
        ASSERT_EQ(Extract(FileRecord("f.bin", content)), StatusOk) << payloadSize;
        EXPECT_EQ(ReadFileBytes(file), content) << payloadSize;
        RollBackCreatedItems(&created);  // the next round creates the file anew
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
    EXPECT_EQ(pipeline.pipeline.reading.blocksRead, (stream.size() + 511) / 512);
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

TEST_F(InflateByHandTest, ZlibHeaderMustNameDeflateInAWindowOfAtMost32KiBAndHoldItsCheck) {
    const Bytes content = Periodic(3000);
    const Bytes payload = FileRecord("f.bin", content);
    struct Case {
        const char* what;
        uint8_t cmf;
        uint8_t flg;
        int windowBits;  // of the deflate data
        bool usable;
    };
    const Case cases[] = {
        {"deflate, 32 KiB window", 0x78, CheckedFlags(0x78, 0x80), 15, true},
        {"deflate, 32 KiB window, fastest level named", 0x78, CheckedFlags(0x78, 0x00), 15, true},
        {"deflate, 512-byte window", 0x18, CheckedFlags(0x18, 0xC0), 9, true},
        {"deflate, 4 KiB window", 0x48, CheckedFlags(0x48, 0x40), 12, true},
        {"method 7", 0x77, CheckedFlags(0x77, 0x80), 15, false},
        {"method 15", 0x7F, CheckedFlags(0x7F, 0x80), 15, false},
        {"window of 64 KiB", 0x88, CheckedFlags(0x88, 0x80), 15, false},
        {"window of 4 MiB", 0xF8, CheckedFlags(0xF8, 0x80), 15, false},
        {"check one too high", 0x78, static_cast<uint8_t>(CheckedFlags(0x78, 0x80) + 1), 15, false},
        {"check one too low", 0x78, static_cast<uint8_t>(CheckedFlags(0x78, 0x80) - 1), 15, false},
    };
    for (const Case& c : cases) {
        FixtureArchive archive;
        archive.data = ZlibStream(c.cmf, c.flg, RawDeflate(payload, c.windowBits), payload);
        const DrivenRun run = Drive(archive);
        EXPECT_EQ(run.status, StatusOk) << c.what;
        if (c.usable) {
            EXPECT_EQ(run.ending, StatusOk) << c.what;
            EXPECT_EQ(run.file, content) << c.what;
            EXPECT_EQ(run.blocksRead, (archive.data.size() + 511) / 512) << c.what;
        } else {
            EXPECT_EQ(run.ending, ErrorDamagedArchive) << c.what;
            EXPECT_TRUE(run.tree.empty()) << c.what;
            EXPECT_EQ(run.blocksRead, 1u) << c.what;  // nothing inflated, nothing read on
        }
    }
}

TEST_F(InflateByHandTest, StreamAskingForAPresetDictionaryIsDamaged) {
    // The deflate data needs no dictionary, so the flag alone makes the stream unusable: an
    // archive brings none. Followed by a dictionary's Adler-32, as the flag says, and without
    // it: a driver that skipped the one or ignored the flag would inflate the rest.
    const Bytes payload = FileRecord("f.bin", Periodic(3000));
    const Bytes dictionaryId = BigEndian32(Adler32(ToBytes("a dictionary nobody has")));
    for (const Bytes& beforeData : {dictionaryId, Bytes{}}) {
        FixtureArchive archive;
        archive.data = ZlibStream(0x78, CheckedFlags(0x78, 0x80 | 0x20),
                                  Join({beforeData, RawDeflate(payload)}), payload);
        const DrivenRun run = Drive(archive);
        EXPECT_EQ(run.ending, ErrorDamagedArchive) << beforeData.size();
        EXPECT_EQ(run.status, StatusOk) << beforeData.size();
        EXPECT_TRUE(run.tree.empty()) << beforeData.size();
    }
}

// The writer gets the output in 512-byte pieces; the last piece made waits for the check.
TEST_F(InflateTest, CheckValueThatDoesNotMatchKeepsBackTheLastPiece) {
    const std::size_t header = FileRecord("f.bin", Bytes{}).size();
    // The stream's output ends inside a piece, and at the end of one.
    for (std::size_t outputSize : {std::size_t{5000}, std::size_t{5120}, std::size_t{70000}}) {
        const Bytes content = Noise(outputSize - header);
        const Bytes payload = FileRecord("f.bin", content);
        const std::size_t lastPiece = (outputSize - 1) / 512 * 512;
        for (std::size_t byte = 0; byte < 4; ++byte) {
            Bytes stream = ZlibCompress(payload);
            stream[stream.size() - 4 + byte] ^= 0x10;
            FixtureArchive archive;
            archive.data = stream;
            const std::string what =
                std::to_string(outputSize) + " bytes, check byte " + std::to_string(byte);
            EXPECT_EQ(ExtractArchive(archive), ErrorDamagedArchive) << what;
            const Bytes written = ReadFileBytes(file);
            EXPECT_EQ(written, Bytes(content.begin(), content.begin() + (lastPiece - header)))
                << what;
            RollBackCreatedItems(&created);  // the next round creates the file anew
        }
    }
}

TEST_F(InflateTest, DataEndingInsideTheCheckValueIsDamagedWithAllOutputHandedOn) {
    // Running out of data is not damage found in the output: a 512-byte buffer hands on all it
    // holds once zlib has no more input, and so does the driver.
    const Bytes content = Noise(5000);
    const Bytes stream = ZlibCompress(FileRecord("f.bin", content));
    for (std::size_t missing = 1; missing <= 4; ++missing) {
        FixtureArchive archive;
        archive.data = stream;
        archive.dataLength = stream.size() - missing;
        EXPECT_EQ(ExtractArchive(archive), ErrorDamagedArchive) << missing;
        EXPECT_EQ(ReadFileBytes(file), content) << missing;
        RollBackCreatedItems(&created);  // the next round creates the file anew
    }
}

TEST_F(InflateByHandTest, CheckValueAcrossTwoChunksIsReadFromBoth) {
    // Stored streams whose deflate data ends 0 to 4 bytes before the end of the second chunk:
    // the trailer is split between the chunks in every way.
    for (std::size_t inFirst = 0; inFirst <= 4; ++inFirst) {
        const std::size_t streamSize = 1024 + 4 - inFirst;  // 2 + 5 + stored + 4
        const Bytes content = Noise(streamSize - 11 - 14);
        FixtureArchive archive;
        archive.data = ZlibCompress(FileRecord("f.bin", content), 0);
        ASSERT_EQ(archive.data.size(), streamSize);
        archive.data.resize(archive.data.size() + 600, 0x5A);  // what follows is not asked for
        const DrivenRun run = Drive(archive);
        EXPECT_EQ(run.ending, StatusOk) << inFirst;
        EXPECT_EQ(run.file, content) << inFirst;
        EXPECT_EQ(run.blocksRead, inFirst == 4 ? 2u : 3u) << inFirst;
    }
}

TEST_F(InflateByHandTest, BytesAfterTheStreamAreNotInflatedAndTheirChunksNotAskedFor) {
    // What follows each stream would be a record of its own if it were inflated.
    const Bytes another = ZlibCompress(DirectoryRecord("extra"));
    struct Case {
        const char* what;
        std::size_t streamSize;  // a stored stream: 2 + 5 + stored + 4 bytes
        Bytes after;
        uint64_t blocksRead;
    };
    const Case cases[] = {
        {"ending with its chunk, another stream after it", 1024, another, 2},
        {"ending with its chunk, zeros after it", 1024, Bytes(512, 0), 2},
        {"ending inside its chunk, another stream after it", 1124,
         Join({another, Bytes(1000, 0x33)}), 3},
    };
    for (const Case& c : cases) {
        const Bytes content = Noise(c.streamSize - 11 - 14);
        const Bytes stream = ZlibCompress(FileRecord("f.bin", content), 0);
        ASSERT_EQ(stream.size(), c.streamSize);
        FixtureArchive archive;
        archive.data = Join({stream, c.after});
        const DrivenRun run = Drive(archive);
        EXPECT_EQ(run.ending, StatusOk) << c.what;
        EXPECT_EQ(run.blocksRead, c.blocksRead) << c.what;
        EXPECT_EQ(run.tree, std::vector<std::string>{"f.bin"}) << c.what;
        EXPECT_EQ(run.file, content) << c.what;
    }
}

}  // namespace
