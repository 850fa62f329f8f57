/*
 * Checks SHA-1 digests against fixed values and checks that the way a message is cut into updates
 * makes no difference. Most tests go through DigestOf, which initializes a context, feeds the
 * pieces and then the remainder, and returns the final digest as hex. Two tests drive the context
 * directly to look at its length counter, which is kept in two 32-bit words. The last one covers
 * the big-endian word loader.
 */
#include "crypto/sha1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_order.h"
#include "tests/crypto/sha1_published_messages.h"
#include "tests/support/hex.h"

namespace {

// The pieces may not add up to more than the message, or the remainder below would wrap around to
// a huge length.
std::string DigestOf(const std::vector<uint8_t>& message, const std::vector<uint32_t>& pieces) {
    Sha1Context context = {};
    Sha1Init(&context);
    std::size_t offset = 0;
    for (uint32_t piece : pieces) {
        Sha1Update(&context, message.data() + offset, piece);
        offset += piece;
    }
    // Feeds whatever the pieces left over: {500, 0, 499} leaves 1 of 1000 bytes, and no pieces at
    // all leave the whole message.
    Sha1Update(&context, message.data() + offset, static_cast<uint32_t>(message.size() - offset));
    return ToHex(Sha1Final(&context), 20);
}

std::string DigestOf(const std::vector<uint8_t>& message) { return DigestOf(message, {}); }

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Deterministic filler: byte i is (31 i + 7) mod 256.
std::vector<uint8_t> Pattern(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    // The cast keeps the low eight bits: i = 9 gives 286, stored as 30. The bytes repeat only
    // after 256, so neighbouring 64-byte blocks differ and a skipped or swapped block would show.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

TEST(Sha1, PublishedMessages) {
    for (const Sha1PublishedMessage& c : Sha1PublishedMessages()) {
        EXPECT_EQ(DigestOf(Bytes(c.message)), c.digest) << "length " << c.message.size();
    }
}

// Lengths around the padding boundary: 56 and more bytes in the last block need an extra block.
TEST(Sha1, LengthsAroundThePaddingBoundary) {
    struct Case {
        std::size_t length;
        const char* digest;
    };
    // Padding takes one marker byte and eight length bytes: 55 + 9 = 64 just fills a block, while
    // 56 spills into another. 119 and 120 repeat this one block later.
    const Case cases[] = {
        {55, "749bbefb28edc4638b28b2b9a9e03ab9a4032b90"},
        {56, "a5b6e9c29d201c774753ff8e7fb64931656f5e63"},
        {63, "d1a454409359fc372b4d22b3cea6488d6ba1be00"},
        {64, "39a0d8b645ad85f1f976731ed112ac9455e28b78"},
        {65, "d0c96e18890114a14716e9686528d2e3fdba8d9e"},
        {119, "562ecf8a430f8e1056e3619bae33628e9a1d0a4e"},
        {120, "353f6d2bf0e91aa91b74a2e0b3f297510f7d825f"},
        {128, "0060f2a7e34b6e4d459f560197ef93243732a400"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DigestOf(Pattern(c.length)), c.digest) << "length " << c.length;
    }
}

TEST(Sha1, AnySplitGivesTheSameDigest) {
    const std::vector<uint8_t> message = Pattern(1000);
    const std::string whole = "414475341017ec91703435a6f290324818f983e9";
    // Fatal, since every comparison below would fail too if the unsplit digest were wrong.
    ASSERT_EQ(DigestOf(message), whole);
    const std::vector<std::vector<uint32_t>> splits = {
        {0, 0, 0},                    // empty pieces
        {64, 64, 128},                // pieces ending on block boundaries
        {63, 1, 64, 0, 65},           // one byte short of and past a boundary
        {1, 2, 3, 5, 8, 13, 21, 34},  // irregular pieces
        {500, 0, 499},
    };
    for (const auto& split : splits) {
        EXPECT_EQ(DigestOf(message, split), whole);
    }
    // Both ends are included: 0 makes the first piece empty, 1000 the remainder.
    for (uint32_t at = 0; at <= 1000; ++at) {
        ASSERT_EQ(DigestOf(message, {at}), whole) << "split at " << at;
    }
}

TEST(Sha1, ManyOneBytePiecesAreCountedEachOne) {
    const std::vector<uint8_t> message = Pattern(1000);
    Sha1Context context = {};
    Sha1Init(&context);
    for (uint8_t byte : message) Sha1Update(&context, &byte, 1);
    // The counter holds bytes, not bits.
    EXPECT_EQ(context.lengthLow, 1000u);
    EXPECT_EQ(context.lengthHigh, 0u);
    EXPECT_EQ(ToHex(Sha1Final(&context), 20), "414475341017ec91703435a6f290324818f983e9");
}

TEST(Sha1, LengthCarriesIntoTheHighWord) {
    Sha1Context context = {};
    Sha1Init(&context);
    // Set by hand to avoid hashing almost 4 GiB. Adding 32 gives 0x100000010: 1 in the high word,
    // 0x10 in the low. No digest is taken, as the context no longer matches a real message.
    context.lengthLow = 0xFFFFFFF0u;
    const std::vector<uint8_t> bytes = Pattern(32);
    Sha1Update(&context, bytes.data(), 32);
    EXPECT_EQ(context.lengthHigh, 1u);
    EXPECT_EQ(context.lengthLow, 0x10u);
}

TEST(Sha1, LoadBigEndianWordsWorksInPlace) {
    // The union makes source and destination the same memory, so each word must be read in full
    // before it is overwritten.
    union {
        uint8_t bytes[8];
        uint32_t words[2];
    } storage = {{0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xC0, 0xD0}};
    LoadBigEndianWords(storage.words, storage.bytes, 2);
    EXPECT_EQ(storage.words[0], 0x01020304u);
    EXPECT_EQ(storage.words[1], 0xA0B0C0D0u);
}

}  // namespace
