// The decompression driver against the plain form it replaces: bytes pulled one call at a
// time, inflated into one 512-byte buffer, pushed one call at a time. On every stream, valid or
// not, both must send the same events and leave the same bytes written and read (but for the
// two places at damage that plain::Options names). The driver inflates into a 32 KiB window
// and hands it on when it is full, so at each progress event its writer may lag the plain
// one's by up to that window and the piece held back, never lead it. Run on a stage of its own,
// the driver must do exactly what it does inline.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "core/block_reader.h"
#include "core/inflate_stage.h"
#include "core/payload_inflater.h"
#include "core/payload_writer.h"
#include "tests/core/extraction_harness.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/failing_disk.h"

namespace {

namespace plain {

voidpf Allocate(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void Free(voidpf, voidpf memory) { std::free(memory); }

// Passing bytes on in one call is the same as one call per byte (the writer's own tests show
// it), and keeps the long streams here quick.
void HandOn(ExtractionPipeline* pipeline, const uint8_t* bytes, std::size_t count) {
    WritePayloadBytes(bytes, count, pipeline);
}

void Refill(ExtractionPipeline* pipeline, z_stream* stream, uint8_t* input, bool* endSeen) {
    unsigned count = 0;
    while (count < 512) {
        const int next = ReadArchiveByte(pipeline);
        if (next == EndOfData) {
            *endSeen = true;
            break;
        }
        input[count++] = static_cast<uint8_t>(next);
    }
    stream->next_in = input;
    stream->avail_in = count;
}

// Two places where the plain form and the driver part, both at damage, both because the plain
// form hands on a full or a growing buffer where the driver, which cannot see where a chunk
// began or ended in its output, holds back the last piece as it does everywhere else:
// - once the data has ended, the plain form drains zlib with Z_FINISH into growing buffers,
//   each handed on whole, so damage found there (mostly a check value that does not match, at
//   the end of the stream) leaves every byte made up to it written;
// - a call that fills the 512-byte buffer just as it runs out of input returns, and its full
//   buffer is handed on; when the next chunk shows damage before any more output (a code that
//   the chunk boundary splits), that piece stays written.
// Where a plain run meets either, the driver is held to the plain form with the last piece
// held back there: holdLastPiece. Of the 40 streams of DamagedAndTruncatedStreams, 25 meet the
// first (in 22 the bytes written differ); no stream here but the one made for it meets the
// second (FaultInACodeThatTheChunkEndSplitsRightAfterAFullPiece). Everywhere else the driver
// is held to the plain form itself.
struct Options {
    bool holdLastPiece = false;
    // Set by Inflate.
    bool damagedWhileGrowing = false;
    bool damagedRightAfterAFullPieceAtAChunkEnd = false;
};

// The bytes the driver keeps back at damage: the last piece made, unless it is full and the
// damage is a match that reaches too far back (a full 512-byte buffer has been handed on then).
std::size_t HeldAtDamage(const z_stream& stream) {
    const std::size_t partial = stream.total_out % 512;
    if (partial != 0 || stream.total_out == 0) return partial;
    const bool tooFarBack =
        stream.msg != nullptr && std::string(stream.msg) == "invalid distance too far back";
    return tooFarBack ? 0 : 512;
}

int Grow(ExtractionPipeline* pipeline, z_stream* stream, uint8_t* output, bool endSeen,
         Options* options) {
    const int flush = endSeen ? Z_FINISH : Z_NO_FLUSH;
    uint8_t* buffer = output;
    uint32_t size = 512;
    uint8_t* heap = nullptr;
    int result = Z_BUF_ERROR;
    while (result == Z_BUF_ERROR && size < (8u << 20)) {
        HandOn(pipeline, buffer, size - stream->avail_out);
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(heap, size * 2));
        if (grown == nullptr) break;
        heap = grown;
        buffer = heap;
        size *= 2;
        stream->next_out = buffer;
        stream->avail_out = size;
        result = inflate(stream, flush);
    }
    if (heap != nullptr) {
        std::size_t count = size - stream->avail_out;
        if (result == Z_DATA_ERROR) {
            options->damagedWhileGrowing = true;
            if (options->holdLastPiece) {
                count -= std::min(count, HeldAtDamage(*stream));
            }
        }
        HandOn(pipeline, heap, count);
        std::free(heap);
    }
    stream->next_out = output;
    stream->avail_out = 512;
    return result;
}

Status Inflate(ExtractionPipeline* pipeline, Options* options) {
    z_stream stream{};
    stream.zalloc = Allocate;
    stream.zfree = Free;
    if (inflateInit(&stream) != Z_OK) return ErrorOutOfMemory;
    uint8_t input[512];
    uint8_t output[512];
    bool endSeen = false;
    stream.next_in = input;
    stream.avail_in = 0;
    stream.next_out = output;
    stream.avail_out = 512;
    uint8_t fullAtChunkEnd[512];  // with holdLastPiece: handed on once the next call is seen
    bool filledAtChunkEnd = false;
    int result;
    for (;;) {
        int flush = Z_FINISH;
        if (!endSeen) {
            if (stream.avail_in == 0) Refill(pipeline, &stream, input, &endSeen);
            flush = Z_NO_FLUSH;
        }
        const uLong madeBefore = stream.total_out;
        result = inflate(&stream, flush);
        if (filledAtChunkEnd) {
            filledAtChunkEnd = false;
            if (result == Z_DATA_ERROR && stream.total_out == madeBefore &&
                HeldAtDamage(stream) == 512) {
                options->damagedRightAfterAFullPieceAtAChunkEnd = true;
            } else if (options->holdLastPiece) {
                HandOn(pipeline, fullAtChunkEnd, 512);
            }
        }
        if (result == Z_OK && stream.avail_out == 0) {
            filledAtChunkEnd = stream.avail_in == 0;
            if (filledAtChunkEnd && options->holdLastPiece) {
                std::memcpy(fullAtChunkEnd, output, 512);
            } else {
                HandOn(pipeline, output, 512);
            }
            stream.next_out = output;
            stream.avail_out = 512;
        }
        if (result == Z_BUF_ERROR) result = Grow(pipeline, &stream, output, endSeen, options);
        if (result == Z_OK) continue;
        if (result == Z_STREAM_END) HandOn(pipeline, output, 512 - stream.avail_out);
        break;
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? StatusOk : ErrorDamagedArchive;
}

}  // namespace plain

bool SameEvent(const RecordedEvent& a, const RecordedEvent& b) {
    return a.kind == b.kind && a.path == b.path && a.code == b.code && a.done == b.done;
}

// The events of one side of the comparison, in the order they came.
std::vector<RecordedEvent> EventsWhere(const std::vector<RecordedEvent>& events, bool progress) {
    std::vector<RecordedEvent> chosen;
    for (const RecordedEvent& event : events) {
        if ((event.kind == EventProgress) == progress) chosen.push_back(event);
    }
    return chosen;
}

bool SameEvents(const std::vector<RecordedEvent>& a, const std::vector<RecordedEvent>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameEvent);
}

// What one driver did with one archive.
struct DriverRun {
    Status ending = 0;
    Status status = 0;
    uint64_t blocksRead = 0;
    long bytesWritten = 0;
    std::vector<long> writtenAtProgress;        // content bytes written when each progress came
    std::vector<std::size_t> othersAtProgress;  // the other events sent before each progress
    std::vector<RecordedEvent> events;

    // The same progress events in the same order, the same other events in the same order,
    // the same ending. Where the progress events fall among the others is for
    // WritesKeepUpWithPlain to judge.
    bool operator==(const DriverRun& other) const {
        return SameEvents(EventsWhere(events, true), EventsWhere(other.events, true)) &&
               SameEvents(EventsWhere(events, false), EventsWhere(other.events, false)) &&
               ending == other.ending && status == other.status && blocksRead == other.blocksRead &&
               bytesWritten == other.bytesWritten;
    }
};

// The window inflateBack fills before handing it on, and the piece held back after it.
constexpr long MostBehindPlain = 32 * 1024 + 512;

// Progress may run ahead of the writer by at most the window and one piece, never behind: at
// every progress event the writer holds no more than the plain one's, and at most that much
// less, and no other event has come that had not come in the plain run.
::testing::AssertionResult WritesKeepUpWithPlain(const DriverRun& actual, const DriverRun& plain) {
    for (std::size_t i = 0; i < actual.writtenAtProgress.size(); ++i) {
        const long ahead = actual.writtenAtProgress[i] - plain.writtenAtProgress[i];
        if (ahead > 0 || ahead < -MostBehindPlain ||
            actual.othersAtProgress[i] > plain.othersAtProgress[i]) {
            return ::testing::AssertionFailure()
                   << "progress event " << i << ": " << actual.writtenAtProgress[i]
                   << " bytes written after " << actual.othersAtProgress[i]
                   << " other events, plain " << plain.writtenAtProgress[i] << " after "
                   << plain.othersAtProgress[i];
        }
    }
    return ::testing::AssertionSuccess();
}

void PrintTo(const DriverRun& run, std::ostream* out) {
    *out << "ending " << run.ending << ", blocks " << run.blocksRead << ", written "
         << run.bytesWritten << ", " << run.events.size() << " events, progress at";
    for (long written : run.writtenAtProgress) *out << ' ' << written;
}

class InflateEquivalenceTest : public ::testing::Test {
   protected:
    TempDirectory temp;
    std::string archivePath = temp / "archive.exe";
    std::string output = temp / "out/";

    InflateEquivalenceTest() { MakeDirectory(output); }

    DriverRun Drive(const FixtureArchive& archive,
                    const std::function<Status(ExtractionPipeline*)>& driver) {
        const ArchiveTrailer trailer = WriteFixtureArchive(archivePath, archive);
        const FixtureKey key(archive);
        RecordingHandler handler;
        DriverRun run;
        PlanDiskFaults(DiskFaultPlan{});
        handler.answer = [&run, &handler](const StatusEvent& event) {
            if (event.kind == EventProgress) {
                run.writtenAtProgress.push_back(DiskFaultsSoFar().bytesWritten);
                run.othersAtProgress.push_back(EventsWhere(handler.events, false).size());
            }
            return 0;
        };
        {
            ManualPipeline pipeline(archivePath, trailer, key.get(), &handler, output);
            pipeline.pipeline.fileSystem = &FailingDisk;  // counts the bytes written
            run.ending = driver(&pipeline.pipeline);
            run.status = pipeline.pipeline.status;
            run.blocksRead = pipeline.pipeline.reading.blocksRead;
        }  // closes and removes what was created
        run.bytesWritten = DiskFaultsSoFar().bytesWritten;
        run.events = handler.events;
        return run;
    }

    // Returns what the plain run met.
    plain::Options ExpectSameAsPlain(const FixtureArchive& archive, const std::string& what) {
        plain::Options original;
        DriverRun expected =
            Drive(archive, [&](ExtractionPipeline* p) { return plain::Inflate(p, &original); });
        if (original.damagedWhileGrowing || original.damagedRightAfterAFullPieceAtAChunkEnd) {
            plain::Options holding;
            holding.holdLastPiece = true;
            expected =
                Drive(archive, [&](ExtractionPipeline* p) { return plain::Inflate(p, &holding); });
        }
        const DriverRun actual = Drive(archive, InflatePayload);
        EXPECT_EQ(actual, expected) << what;
        if (actual == expected) {
            EXPECT_TRUE(WritesKeepUpWithPlain(actual, expected)) << what;
        }
        // On a stage of its own the driver does exactly what it does inline: the same events,
        // among them in the same places, the same bytes written at each.
        const unsigned long stagesBefore = InflateStagesStarted;
        const DriverRun staged = Drive(archive, InflateOnStage);
        EXPECT_EQ(InflateStagesStarted, stagesBefore + 1) << what;
        EXPECT_EQ(staged, actual) << what;
        EXPECT_EQ(staged.writtenAtProgress, actual.writtenAtProgress) << what;
        EXPECT_EQ(staged.othersAtProgress, actual.othersAtProgress) << what;
        return original;
    }
};

// Content in which zlib often holds more than 512 bytes of output that the last input byte of
// a chunk gives: long runs of one byte between noise and text.
Bytes MixedContent(std::mt19937& random, std::size_t size) {
    Bytes bytes;
    const std::string text = "the quick brown fox jumps over the lazy dog; ";
    while (bytes.size() < size) {
        const std::size_t run = 1 + random() % 30000;
        switch (random() % 4) {
            case 0:
                bytes.insert(bytes.end(), run, static_cast<uint8_t>(random() % 3));
                break;
            case 1:
                for (std::size_t i = 0; i < run % 3000; ++i)
                    bytes.push_back(static_cast<uint8_t>(random()));
                break;
            case 2:
                for (std::size_t i = 0; i < run % 8000; ++i)
                    bytes.push_back(static_cast<uint8_t>(text[i % text.size()]));
                break;
            default:
                for (std::size_t i = 0; i < run; ++i) bytes.push_back(static_cast<uint8_t>(i / 7));
                break;
        }
    }
    bytes.resize(size);
    return bytes;
}

Bytes Deflate(const Bytes& bytes, int level, int strategy) {
    return DeflateWith(bytes, level, 15, strategy);
}

TEST_F(InflateEquivalenceTest, ValidStreamsOfEveryKind) {
    std::mt19937 random(21);
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_RLE, Z_HUFFMAN_ONLY, Z_FIXED};
    for (int trial = 0; trial < 24; ++trial) {
        const bool manyRecords = trial % 3 == 0;
        const Bytes content = MixedContent(random, manyRecords ? 40000 : 20000 + random() % 300000);
        Bytes payload;
        if (manyRecords) {
            // Many small records, so item events fall between the progress events.
            for (std::size_t at = 0; at < content.size(); at += 700) {
                const std::string name = "f" + std::to_string(at);
                const std::size_t size =
                    std::min<std::size_t>(random() % 1400, content.size() - at);
                payload = Join(
                    {payload, at % 7 == 0 ? DirectoryRecord(name + "d") : Bytes{},
                     FileRecord(name, Bytes(content.begin() + at, content.begin() + at + size))});
            }
        } else {
            payload = FileRecord("f.bin", content);
        }
        FixtureArchive archive;
        archive.data = Deflate(payload, static_cast<int>(trial % 10), strategies[trial % 4]);
        // Sometimes bytes after the stream, sometimes the end exactly on a chunk boundary.
        if (trial % 5 == 1) archive.data.resize(archive.data.size() + 700, 0x33);
        if (trial % 5 == 2) {
            archive.data.resize((archive.data.size() + 511) / 512 * 512, 0);
            archive.dataLength = archive.data.size();
        }
        ExpectSameAsPlain(archive, "trial " + std::to_string(trial));
    }
}

// A run of one byte inflates to about a thousand times its input, so zlib holds output beyond
// the 512-byte buffer whenever a chunk ends inside it; runs long enough to span ten blocks put
// progress events there.
TEST_F(InflateEquivalenceTest, LongRunsOfOneByteAcrossBlockBoundaries) {
    std::mt19937 random(27);
    Bytes content;
    for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}}) {
        for (int i = 0; i < 1500; ++i) content.push_back(static_cast<uint8_t>(random()));
        content.insert(content.end(), (11u << 19) + random() % 4096, value);
    }
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_RLE}) {
        FixtureArchive archive;
        archive.data = Deflate(FileRecord("f.bin", content), 9, strategy);
        ExpectSameAsPlain(archive, "strategy " + std::to_string(strategy));
    }
}

TEST_F(InflateEquivalenceTest, DamagedAndTruncatedStreams) {
    std::mt19937 random(23);
    for (int trial = 0; trial < 40; ++trial) {
        const Bytes content = MixedContent(random, 10000 + random() % 100000);
        FixtureArchive archive;
        archive.data = Deflate(FileRecord("f.bin", content), 1 + trial % 9, Z_DEFAULT_STRATEGY);
        if (trial % 4 == 3) {
            archive.dataLength = 2 + random() % (archive.data.size() - 2);
        } else {
            const std::size_t at = 2 + random() % (archive.data.size() - 2);
            archive.data[at] = static_cast<uint8_t>(archive.data[at] ^ (1 + random() % 255));
        }
        ExpectSameAsPlain(archive, "trial " + std::to_string(trial));
    }
}

// Fixed-code deflate written bit by bit, to place a fault at an exact output position.
class FixedCodeWriter {
   public:
    FixedCodeWriter() : bytes_{0x78, 0x01} {
        Bits(1, 1);  // the final block,
        Bits(1, 2);  // with the fixed codes
    }
    void Literal(uint8_t value) {
        if (value < 144) {
            Code(0x30 + value, 8);
        } else {
            Code(0x190 + value - 144, 9);
        }
    }
    // A match of length 3 at a distance of 1: three bytes in 12 bits.
    void NearMatch() {
        Code(1, 7);  // length code 257
        Code(0, 5);  // distance code 0
    }
    // A match of length 3 at a distance of 24,577 to 32,768 bytes.
    void FarMatch(unsigned distance) {
        Code(1, 7);  // length code 257
        Code(29, 5);
        Bits(distance - 24577, 13);
    }
    void InvalidLengthCode() { Code(0xC0 + 6, 8); }  // code 286 exists in no alphabet
    Bytes Finish() {
        if (used_ != 0) bytes_.push_back(static_cast<uint8_t>(partial_));
        bytes_.resize(bytes_.size() + 1100, 0);  // the fault is not in the last chunk
        return bytes_;
    }

   private:
    void Bits(unsigned value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    void Code(unsigned code, unsigned length) {  // Huffman codes go in most significant first
        for (unsigned i = length; i-- > 0;) Bit((code >> i) & 1);
    }
    void Bit(unsigned bit) {
        partial_ |= bit << used_;
        if (++used_ == 8) {
            bytes_.push_back(static_cast<uint8_t>(partial_));
            partial_ = 0;
            used_ = 0;
        }
    }
    Bytes bytes_;
    unsigned partial_ = 0;
    unsigned used_ = 0;
};

TEST_F(InflateEquivalenceTest, FaultsAtOutputPositionsAroundPieceAndChunkBoundaries) {
    const Bytes header = RecordHeader("f.bin", 1u << 20);  // bytes below 144: 8-bit literals
    for (bool farMatch : {false, true}) {
        for (unsigned faultAt : {1020u, 1023u, 1024u, 1025u, 1536u, 4096u, 4097u}) {
            // Each 9-bit literal moves the input a bit further from the output.
            for (unsigned wideLiterals : {0u, 3u, 8u, 17u}) {
                FixedCodeWriter writer;
                for (uint8_t b : header) writer.Literal(b);
                for (unsigned i = static_cast<unsigned>(header.size()); i < faultAt; ++i) {
                    writer.Literal(
                        static_cast<uint8_t>(i - header.size() < wideLiterals ? 200 : i % 100));
                }
                if (farMatch) {
                    writer.FarMatch(30000);  // nothing has been written that far back
                } else {
                    writer.InvalidLengthCode();
                }
                FixtureArchive archive;
                archive.data = writer.Finish();
                ExpectSameAsPlain(archive, (farMatch ? "far match at " : "bad code at ") +
                                               std::to_string(faultAt) + ", wide literals " +
                                               std::to_string(wideLiterals));
            }
        }
    }
}

// The second place the plain form and the driver part (plain::Options): the stream's output
// reaches 1024 bytes, a full piece, 5 bits before the end of the second chunk, and the invalid
// code that follows is split by that end. The plain form's inflate runs out of input there
// with its buffer full and hands it on; the driver keeps it back, as at any damage.
TEST_F(InflateEquivalenceTest, FaultInACodeThatTheChunkEndSplitsRightAfterAFullPiece) {
    const Bytes header = RecordHeader("f.bin", 1u << 20);
    FixedCodeWriter writer;
    // 3 header bits, 1018 literals of 8 bits and 2 matches of 12 bits: 1024 bytes made from
    // 8171 bits of data, which with the 16 bits of the zlib header end at bit 8187 of 8192.
    for (uint8_t b : header) writer.Literal(b);
    for (unsigned i = static_cast<unsigned>(header.size()); i < 1018; ++i) {
        writer.Literal(static_cast<uint8_t>(i % 100));
    }
    writer.NearMatch();
    writer.NearMatch();
    writer.InvalidLengthCode();
    FixtureArchive archive;
    archive.data = writer.Finish();
    const plain::Options met = ExpectSameAsPlain(archive, "a code split at 1024 bytes");
    EXPECT_TRUE(met.damagedRightAfterAFullPieceAtAChunkEnd);
}

}  // namespace
