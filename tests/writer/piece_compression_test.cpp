// The payload's zlib stream: the same bytes for any number of threads, read back by zlib as
// one ordinary stream, and each piece readable on its own from where it starts.
#include "writer/piece_compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "writer/archive_writer.h"

namespace {

// Text-like bytes that compress, with a run of incompressible noise in each piece.
std::vector<uint8_t> SamplePayload(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        const bool noise = i % PieceSize < 4096;
        bytes[i] = noise ? static_cast<uint8_t>(state >> 16)
                         : static_cast<uint8_t>("the quick brown fox "[(i / 7) % 20]);
    }
    return bytes;
}

std::vector<uint8_t> Inflate(const uint8_t* stream, std::size_t size, int windowBits,
                             std::size_t expected, bool* whole) {
    z_stream inflater{};
    EXPECT_EQ(inflateInit2(&inflater, windowBits), Z_OK);
    std::vector<uint8_t> out(expected + 1024);
    inflater.next_in = const_cast<uint8_t*>(stream);
    inflater.avail_in = static_cast<uInt>(size);
    inflater.next_out = out.data();
    inflater.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&inflater, Z_SYNC_FLUSH);
    *whole = result == Z_STREAM_END;
    out.resize(out.size() - inflater.avail_out);
    inflateEnd(&inflater);
    return out;
}

TEST(PieceCompression, TheSameStreamForAnyNumberOfThreads) {
    const std::vector<uint8_t> payload = SamplePayload(5 * PieceSize + 12345);
    for (int level : {0, 1, 6, 9}) {
        const std::vector<uint8_t> one = CompressPayload(payload, level, 1);
        ASSERT_FALSE(one.empty());
        for (unsigned threads : {2u, 3u, MostCompressionThreads}) {
            EXPECT_EQ(CompressPayload(payload, level, threads), one)
                << "level " << level << ", " << threads << " threads";
        }
        // One ordinary zlib stream, its Adler-32 checked by zlib.
        bool whole = false;
        EXPECT_EQ(Inflate(one.data(), one.size(), MAX_WBITS, payload.size(), &whole), payload)
            << "level " << level;
        EXPECT_TRUE(whole) << "level " << level;
    }
}

TEST(PieceCompression, EachPieceInflatesOnItsOwn) {
    const std::vector<uint8_t> payload = SamplePayload(3 * PieceSize);
    const std::vector<uint8_t> stream = CompressPayload(payload, 9, 4);
    // The first piece alone: its stream less the header (2 bytes), the final empty block (2)
    // and the Adler-32 (4) is the length of that piece in the whole stream.
    const std::vector<uint8_t> first(payload.begin(), payload.begin() + PieceSize);
    const std::size_t firstLength = CompressPayload(first, 9, 1).size() - 8;
    const std::size_t second = 2 + firstLength;
    ASSERT_LT(second, stream.size());
    // A raw inflater with no history, started at the second piece, gives its bytes and more.
    bool whole = false;
    const std::vector<uint8_t> rest =
        Inflate(stream.data() + second, stream.size() - second, -MAX_WBITS, payload.size(), &whole);
    ASSERT_GE(rest.size(), PieceSize);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + PieceSize, payload.begin() + PieceSize));
}

TEST(PieceCompression, AnEmptyPayloadIsAValidStream) {
    const std::vector<uint8_t> stream = CompressPayload({}, 9, 4);
    bool whole = false;
    EXPECT_TRUE(Inflate(stream.data(), stream.size(), MAX_WBITS, 0, &whole).empty());
    EXPECT_TRUE(whole);
}

}  // namespace
