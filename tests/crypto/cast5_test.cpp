/*
 * Checks the cipher against the published RFC 2144 results, then uses the one-block functions as
 * the measure for the eight-lane version and for the wash. KeyedWith gives most tests their key
 * schedule. The wash tests build the padded 8-byte pieces themselves, and WashByHand absorbs them
 * one by one to get the context that Cast5Wash must produce.
 */
#include "crypto/cast5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/byte_order.h"
#include "crypto/cast5_interleaved.h"
#include "crypto/cipher_descriptor.h"
#include "tests/support/hex.h"

namespace {

// Expects 16 key bytes; the length is not passed on to the key setup.
Cast5Context KeyedWith(const std::vector<uint8_t>& key) {
    Cast5Context context;
    std::memset(&context, 0xA5, sizeof context);  // key setup must replace everything
    Cast5KeySetup(&context, key.data());
    return context;
}

const char kRfcKey[] = "0123456712345678234567893456789A";

TEST(Cast5, Rfc2144SingleBlockBothWays) {
    const Cast5Context context = KeyedWith(FromHex(kRfcKey));
    const std::vector<uint8_t> plain = FromHex("0123456789ABCDEF");
    uint8_t cipher[8];
    Cast5Encrypt(&context, plain.data(), cipher);
    EXPECT_EQ(ToHex(cipher, 8), "238b4fe5847e44b2");
    uint8_t back[8];
    Cast5Decrypt(&context, cipher, back);
    EXPECT_EQ(ToHex(back, 8), "0123456789abcdef");
}

// Two 16-byte values take turns as key and as data, a million times over, so one wrong bit in any
// step spreads into both final values.
TEST(Cast5, Rfc2144MaintenanceTest) {
    std::vector<uint8_t> a = FromHex(kRfcKey);
    std::vector<uint8_t> b = FromHex(kRfcKey);
    Cast5Context context;
    for (int i = 0; i < 1000000; ++i) {
        Cast5KeySetup(&context, b.data());
        Cast5Encrypt(&context, a.data(), a.data());
        Cast5Encrypt(&context, a.data() + 8, a.data() + 8);
        // Uses the value of a just encrypted above; swapping the two halves of the loop body would
        // give other results.
        Cast5KeySetup(&context, a.data());
        Cast5Encrypt(&context, b.data(), b.data());
        Cast5Encrypt(&context, b.data() + 8, b.data() + 8);
    }
    EXPECT_EQ(ToHex(a), "eea9d0a249fd3ba6b3436fb89d6dca92");
    EXPECT_EQ(ToHex(b), "b2c95eb00c31ad7180ac05b8e83d696e");
}

// The interleaved path of the block decryption against the one-block cipher: every lane, for
// random keys (all rotation amounts) and blocks, with the RFC 2144 vector in one lane.
TEST(Cast5, EightAtOnceMatchEightSingleEncryptions) {
    std::mt19937 random(3);
    std::vector<uint8_t> key = FromHex(kRfcKey);
    for (int trial = 0; trial < 2000; ++trial) {
        // Trial 0 keeps the RFC key, which the known answer below depends on.
        if (trial != 0) {
            for (auto& b : key) b = static_cast<uint8_t>(random());
        }
        const Cast5Context context = KeyedWith(key);
        uint8_t blocks[8][8];
        uint32_t words[16];
        for (unsigned j = 0; j < 8; ++j) {
            for (auto& b : blocks[j]) b = static_cast<uint8_t>(random());
            if (trial == 0 && j == 5) std::memcpy(blocks[j], FromHex("0123456789ABCDEF").data(), 8);
            // The interleaved code takes each block as two big-endian words, left half first: lane
            // 5 is in words 10 and 11.
            words[2 * j] = LoadBigEndian32(blocks[j]);
            words[2 * j + 1] = LoadBigEndian32(blocks[j] + 4);
        }
        uint32_t outputs[16];
        Cast5EncryptEight(&context, words, outputs);
        for (unsigned j = 0; j < 8; ++j) {
            uint8_t expected[8];
            Cast5Encrypt(&context, blocks[j], expected);
            ASSERT_EQ(outputs[2 * j], LoadBigEndian32(expected)) << trial << ", lane " << j;
            ASSERT_EQ(outputs[2 * j + 1], LoadBigEndian32(expected + 4)) << trial << ", lane " << j;
        }
        if (trial == 0) {
            // Word 10 is the left half of lane 5, so this ties the interleaved path to the
            // published result and not just to the one-block code.
            EXPECT_EQ(outputs[10], 0x238b4fe5u);
        }
    }
}

TEST(Cast5, RotationKeysAreAtMost31) {
    std::vector<uint8_t> key(16);
    for (int trial = 0; trial < 200; ++trial) {
        // A fixed formula instead of a generator: in trial 1, byte 2 is 37 + 202 + 13 = 252.
        for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(trial * 37 + i * 101 + 13);
        const Cast5Context context = KeyedWith(key);
        for (int word = 1; word < 32; word += 2) {
            // Odd words hold the rotation amounts. Shifting a 32-bit word by 32 or more is
            // undefined in C++, so a larger amount could not be used as it stands.
            ASSERT_LE(context.words[word], 31u) << "trial " << trial << " word " << word;
        }
    }
}

TEST(Cast5, InPlaceMatchesSeparateBuffers) {
    const Cast5Context context = KeyedWith(FromHex("00112233445566778899aabbccddeeff"));
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t separate[8];
    Cast5Encrypt(&context, block, separate);
    // The separate result has to be made first, as this call overwrites its own input.
    Cast5Encrypt(&context, block, block);
    EXPECT_EQ(0, std::memcmp(block, separate, 8));
    Cast5Decrypt(&context, separate, separate);
    Cast5Decrypt(&context, block, block);
    EXPECT_EQ(ToHex(block, 8), "0102030405060708");
    EXPECT_EQ(0, std::memcmp(block, separate, 8));
}

TEST(Cast5, DescriptorHoldsTheCipher) {
    EXPECT_STREQ(Cast5Cipher.cipherName, "CAST5");
    EXPECT_EQ(Cast5Cipher.algorithmId, 3u);
    EXPECT_EQ(Cast5Cipher.blockSize, 8u);
    EXPECT_EQ(Cast5Cipher.keySize, 16u);
    // 32 words of four bytes: 16 pairs of a masking key and a rotation amount.
    EXPECT_EQ(Cast5Cipher.contextSize, 128u);
    EXPECT_EQ(Cast5Cipher.auxValue, 4u);
    EXPECT_EQ(Cast5Cipher.keySetup, &Cast5KeySetup);
    EXPECT_EQ(Cast5Cipher.encrypt, &Cast5Encrypt);
    EXPECT_EQ(Cast5Cipher.decrypt, &Cast5Decrypt);
    EXPECT_EQ(Cast5Cipher.wash, &Cast5Wash);
}

// The wash, composed here directly from key setup and encryption, with every piece it
// absorbs written out by the test itself.
Cast5Context WashByHand(const Cast5Context& start,
                        const std::vector<std::vector<uint8_t>>& pieces) {
    Cast5Context context = start;
    uint8_t chain[16];
    // The 16 chain bytes are the low halves of the first eight schedule words, high byte first:
    // 0x12345678 would give 56 78.
    for (int j = 0; j < 8; ++j) {
        chain[2 * j] = static_cast<uint8_t>((start.words[j] >> 8) & 0xFF);
        chain[2 * j + 1] = static_cast<uint8_t>(start.words[j] & 0xFF);
    }
    for (const auto& piece : pieces) {
        // The first key is the chain's right half followed by the piece; it encrypts the left
        // half.
        uint8_t firstKey[16];
        std::memcpy(firstKey, chain + 8, 8);
        std::memcpy(firstKey + 8, piece.data(), 8);
        Cast5KeySetup(&context, firstKey);
        uint8_t first[8];
        Cast5Encrypt(&context, chain, first);
        // The second key is the piece followed by the first result, so the right half of the chain
        // also comes to depend on the left.
        uint8_t secondKey[16];
        std::memcpy(secondKey, piece.data(), 8);
        std::memcpy(secondKey + 8, first, 8);
        Cast5KeySetup(&context, secondKey);
        uint8_t second[8];
        Cast5Encrypt(&context, chain + 8, second);
        // Each result is XORed into the half it was made from, and the next piece starts from
        // these 16 new bytes.
        for (int k = 0; k < 8; ++k) {
            chain[k] ^= first[k];
            chain[8 + k] ^= second[k];
        }
    }
    // The final chain serves as an ordinary key, so the context ends up as a full key schedule
    // again.
    Cast5KeySetup(&context, chain);
    return context;
}

// The bytes depend on their index alone, so Data(8) is also the start of Data(13), which the cases
// below rely on.
std::vector<uint8_t> Data(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(0xC1 + 3 * i);
    return bytes;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `to` is exclusive: from 8 to 13 gives five bytes.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to) {
    return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + to);
}

TEST(Cast5, WashStepStructure) {
    const Cast5Context start = KeyedWith(FromHex(kRfcKey));
    struct Case {
        uint32_t length;
        std::vector<std::vector<uint8_t>> pieces;
    };
    // After the data come the marker 0x80, zeros, and the length in the last two bytes of a piece.
    // A tail of up to five bytes leaves room for all of it; with six or seven, the length moves to
    // a piece of its own. Data that fills its last piece, as with length 8, gets another one for
    // marker and length.
    std::vector<Case> cases = {
        {0, {FromHex("8000000000000000")}},
        {6, {Concat(Data(6), FromHex("8000")), FromHex("0000000000000006")}},
        {7, {Concat(Data(7), FromHex("80")), FromHex("0000000000000007")}},
        {8, {Data(8), FromHex("8000000000000008")}},
        // one whole piece, then five bytes, the marker and the length share the last piece
        {13, {Data(8), Concat(Slice(Data(13), 8, 13), FromHex("80000d"))}},
    };
    // 65,537 bytes: 8,192 whole pieces, then one byte, the marker and only the low 16 bits of
    // the length (00 01, as for a length of 1).
    Case large{65537, {}};
    const std::vector<uint8_t> largeData = Data(65537);
    // Stops after offset 65,528; the byte at 65,536 is left for the last piece.
    for (std::size_t offset = 0; offset + 8 <= largeData.size(); offset += 8) {
        large.pieces.push_back(Slice(largeData, offset, offset + 8));
    }
    large.pieces.push_back(Concat({largeData.back()}, FromHex("80000000000001")));
    cases.push_back(large);

    for (const Case& c : cases) {
        const std::vector<uint8_t> data = Data(c.length);
        // The wash changes the context in place, so each case starts from a fresh copy.
        Cast5Context washed = start;
        Cast5Wash(&washed, data.data(), c.length);
        const Cast5Context expected = WashByHand(start, c.pieces);
        EXPECT_EQ(0, std::memcmp(&washed, &expected, sizeof washed)) << "length " << c.length;
    }
}

TEST(Cast5, WashedKeyIsAProperKeySchedule) {
    Cast5Context context = KeyedWith(FromHex(kRfcKey));
    // 100 bytes are twelve whole pieces and a tail of four, which still shares its piece with the
    // marker and the length.
    const std::vector<uint8_t> data = Data(100);
    Cast5Wash(&context, data.data(), 100);
    for (int word = 1; word < 32; word += 2) EXPECT_LE(context.words[word], 31u);
}

}  // namespace
