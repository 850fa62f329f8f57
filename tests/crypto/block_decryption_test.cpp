/*
 * Compares the decryption of one 512-byte block with two slower computations of the same result,
 * and undoes the writer's encryption with it. The slow paths work in the order the format needs:
 * the upper half, then the lower half, whose start values come from the upper one, and last the
 * two masked words at the end. Other tests pin down which plain bytes depend on the block number,
 * the salt or one encrypted bit. The random generators have fixed seeds, so a failing trial
 * repeats.
 */
#include "crypto/block_decryption.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/byte_order.h"
#include "crypto/cipher_descriptor.h"
#include "writer/block_encryption.h"

namespace {

// Of the trailer only the salt is filled in; the other fields stay zero.
struct Fixture {
    ArchiveTrailer trailer = {};
    Cast5Context key;
};

Fixture RandomFixture(std::mt19937& random) {
    Fixture f;
    uint8_t keyBytes[16];
    for (auto& b : keyBytes) b = static_cast<uint8_t>(random());
    for (auto& b : f.trailer.salt) b = static_cast<uint8_t>(random());
    Cast5KeySetup(&f.key, keyBytes);
    return f;
}

std::vector<uint8_t> RandomBlock(std::mt19937& random) {
    std::vector<uint8_t> block(BlockSize);
    for (auto& b : block) b = static_cast<uint8_t>(random());
    return block;
}

// The decryption written out as the block format describes it, one lane at a time, with
// nothing shared with the code under test but the cipher.
std::vector<uint8_t> ReferenceDecrypt(const Fixture& f, uint32_t n, const std::vector<uint8_t>& c) {
    std::vector<uint8_t> p(BlockSize);
    // Decrypts the 256 bytes starting at `from` as two independent CFB chains. Unit 2 of the upper
    // half, for example, has lane A at 288 and lane B at 296.
    auto lanes = [&](const uint8_t* iv, unsigned from) {
        uint8_t ra[8], rb[8], k[8];
        std::memcpy(ra, iv, 8);
        std::memcpy(rb, iv + 8, 8);
        for (unsigned unit = 0; unit < 16; ++unit) {
            const unsigned at = from + unit * 16;
            Cast5Encrypt(&f.key, ra, k);
            for (int i = 0; i < 8; ++i) p[at + i] = c[at + i] ^ k[i];
            // The feedback is the encrypted text, not the plain text, so a changed encrypted byte
            // disturbs just the next unit of its own lane.
            std::memcpy(ra, &c[at], 8);
            Cast5Encrypt(&f.key, rb, k);
            for (int i = 0; i < 8; ++i) p[at + 8 + i] = c[at + 8 + i] ^ k[i];
            std::memcpy(rb, &c[at + 8], 8);
        }
    };
    // The upper half starts from the last encrypted unit of the lower half, bytes 240 to 255, so
    // it can be decrypted first.
    lanes(&c[240], 256);
    uint8_t iv[16];
    // These eight bytes must be taken while still masked: after the sums are removed below, they
    // would give the wrong start values for the lower half.
    for (int i = 0; i < 8; ++i) {
        iv[i] = p[504 + i];
        iv[8 + i] = static_cast<uint8_t>(~p[504 + i]);
    }
    lanes(iv, 0);
    uint32_t a = LoadLittleEndian32(f.trailer.salt + 4) + n;
    uint32_t d = LoadLittleEndian32(f.trailer.salt) + n;
    // 126 words are the first 504 bytes. The last two words stay out of the sums because they are
    // the ones the sums mask.
    for (int i = 0; i < 126; ++i) {
        a += LoadLittleEndian32(&p[4 * i]);
        d += a;
    }
    StoreLittleEndian32(&p[504], LoadLittleEndian32(&p[504]) ^ d);
    StoreLittleEndian32(&p[508], LoadLittleEndian32(&p[508]) ^ a);
    return p;
}

// Two-lane CFB of `units` 16-byte units, one encryption after the other through the program's
// cipher descriptor: lane A is bytes 0-7 of a unit, lane B bytes 8-15.
void ChainLanes(const Cast5Context* key, const uint8_t* iv, const uint8_t* source,
                uint8_t* destination, unsigned units) {
    uint8_t lanes[2][8];
    std::memcpy(lanes, iv, sizeof lanes);
    for (unsigned unit = 0; unit < units; ++unit) {
        for (unsigned lane = 0; lane < 2; ++lane) {
            const unsigned at = unit * LaneUnitSize + lane * 8;
            uint8_t keystream[8];
            Cast5Cipher.encrypt(key, lanes[lane], keystream);
            for (unsigned k = 0; k < 8; ++k) {
                destination[at + k] = static_cast<uint8_t>(source[at + k] ^ keystream[k]);
            }
            // Reads the encrypted bytes after the destination was written, so source and
            // destination must be separate buffers.
            std::memcpy(lanes[lane], source + at, 8);
        }
    }
}

std::vector<uint8_t> Decrypt(const Fixture& f, uint32_t n, const std::vector<uint8_t>& c) {
    std::vector<uint8_t> p(BlockSize);
    DecryptBlock(&f.trailer, &f.key, n, c.data(), p.data());
    return p;
}

TEST(BlockDecryption, MatchesTheWrittenOutFormat) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 50; ++trial) {
        const Fixture f = RandomFixture(random);
        const std::vector<uint8_t> c = RandomBlock(random);
        // Taken from the full 32-bit range, so the additions to the salt words also wrap.
        const uint32_t n = static_cast<uint32_t>(random());
        ASSERT_EQ(Decrypt(f, n, c), ReferenceDecrypt(f, n, c)) << "trial " << trial;
    }
}

// The same block through the plain two-lane chain, one encryption after the other.
TEST(BlockDecryption, AgreesWithTheOneBlockLaneChain) {
    std::mt19937 random(9);
    for (int trial = 0; trial < 50; ++trial) {
        const Fixture f = RandomFixture(random);
        const std::vector<uint8_t> c = RandomBlock(random);
        std::vector<uint8_t> p(BlockSize);
        ChainLanes(&f.key, &c[240], &c[256], &p[256], UnitsPerHalf);
        uint8_t iv[16];
        for (int i = 0; i < 8; ++i) {
            iv[i] = p[504 + i];
            iv[8 + i] = static_cast<uint8_t>(~p[504 + i]);
        }
        ChainLanes(&f.key, iv, &c[0], &p[0], UnitsPerHalf);
        uint32_t a, d;
        // Here the program's own sums are used, so a mismatch in this test alone points away from
        // the lanes and one in the reference test may lie in either.
        ComputeBlockSums(f.trailer.salt, 77, p.data(), &a, &d);
        StoreLittleEndian32(&p[504], LoadLittleEndian32(&p[504]) ^ d);
        StoreLittleEndian32(&p[508], LoadLittleEndian32(&p[508]) ^ a);
        ASSERT_EQ(Decrypt(f, 77, c), p) << "trial " << trial;
    }
}

TEST(BlockDecryption, RoundTripsForEdgeBlockNumbersInPlaceAndApart) {
    std::mt19937 random(11);
    // The last number acts as minus one in the 32-bit sums.
    for (uint32_t n : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (int trial = 0; trial < 5; ++trial) {
            const Fixture f = RandomFixture(random);
            const std::vector<uint8_t> plain = RandomBlock(random);
            std::vector<uint8_t> c(BlockSize);
            EncryptBlock(f.trailer.salt, &f.key, n, plain.data(), c.data());
            EXPECT_NE(c, plain);
            EXPECT_EQ(Decrypt(f, n, c), plain) << "block " << n;

            // Working in place is the harder case: the feedback and bytes 240 to 255 are needed in
            // encrypted form, so they must be saved before plain text overwrites them.
            std::vector<uint8_t> inPlace = plain;
            EncryptBlock(f.trailer.salt, &f.key, n, inPlace.data(), inPlace.data());
            EXPECT_EQ(inPlace, c);
            DecryptBlock(&f.trailer, &f.key, n, inPlace.data(), inPlace.data());
            EXPECT_EQ(inPlace, plain) << "block " << n << " in place";
        }
    }
}

TEST(BlockDecryption, OnlyTheLastTwoWordsDependOnNumberAndSalt) {
    std::mt19937 random(13);
    Fixture f = RandomFixture(random);
    const std::vector<uint8_t> c = RandomBlock(random);
    const std::vector<uint8_t> p0 = Decrypt(f, 5, c);
    // One more in the block number raises a by 1 and d by 127: 1 from its seed and 1 from each of
    // the 126 additions of a. Neither is 0 modulo 2^32, so both words must differ.
    const std::vector<uint8_t> p1 = Decrypt(f, 6, c);
    f.trailer.salt[4] ^= 1;  // s1 seeds a, and through a also d
    const std::vector<uint8_t> p2 = Decrypt(f, 5, c);
    for (const auto* other : {&p1, &p2}) {
        EXPECT_EQ(0, std::memcmp(p0.data(), other->data(), 504));
        EXPECT_NE(0, std::memcmp(p0.data() + 504, other->data() + 504, 4));
        EXPECT_NE(0, std::memcmp(p0.data() + 508, other->data() + 508, 4));
    }
}

// Which plain bytes change when one encrypted bit flips (the last two words always do).
TEST(BlockDecryption, BitFlipLocality) {
    struct Case {
        unsigned flippedByte;
        std::vector<std::pair<unsigned, unsigned>> changedRanges;  // [from, to)
    };
    // Byte 0 feeds lane A of the next unit, bytes 16 to 23. Byte 504 is part of the lower half's
    // start value and of its complement, so both lanes of the first unit change. Byte 240 is in
    // the start value of the upper half's lane A, bytes 256 to 263.
    const Case cases[] = {
        {0, {{0, 1}, {16, 24}}},
        {504, {{0, 16}, {504, 505}}},
        {240, {{240, 241}, {256, 264}}},
    };
    std::mt19937 random(17);
    const Fixture f = RandomFixture(random);
    const std::vector<uint8_t> c = RandomBlock(random);
    const std::vector<uint8_t> p = Decrypt(f, 3, c);
    for (const Case& kase : cases) {
        std::vector<uint8_t> flipped = c;
        flipped[kase.flippedByte] ^= 0x10;
        const std::vector<uint8_t> q = Decrypt(f, 3, flipped);
        for (unsigned i = 0; i < 504; ++i) {
            bool mayChange = false;
            for (auto [from, to] : kase.changedRanges) mayChange |= i >= from && i < to;
            if (!mayChange) {
                ASSERT_EQ(p[i], q[i]) << "flip " << kase.flippedByte << " changed byte " << i;
            }
        }
        // Ranges are compared as a whole, since a single byte of a scrambled lane can come out
        // equal by chance.
        for (auto [from, to] : kase.changedRanges) {
            EXPECT_NE(0, std::memcmp(&p[from], &q[from], to - from)) << kase.flippedByte;
        }
        EXPECT_NE(0, std::memcmp(&p[504], &q[504], 8));
    }
    // The flipped bit itself comes through as the same bit.
    std::vector<uint8_t> flipped = c;
    // The keystream for byte 0 comes from the upper half alone, which this flip does not touch, so
    // XOR passes the bit straight through.
    flipped[0] ^= 0x10;
    EXPECT_EQ(Decrypt(f, 3, flipped)[0], p[0] ^ 0x10);
}

TEST(BlockDecryption, SumsWrapModulo2To32) {
    // Both salt words are 0xFFFFFFFF, and adding block number 1 wraps them to 0. What remains in a
    // and d is then the contribution of the data alone.
    const uint8_t salt[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> zeros(BlockSize, 0);
    uint32_t a, d;
    ComputeBlockSums(salt, 1, zeros.data(), &a, &d);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(d, 0u);
    std::vector<uint8_t> ones(BlockSize, 0);
    StoreLittleEndian32(&ones[0], 1);  // w0 = 1: a becomes 1 and d adds it 126 times
    ComputeBlockSums(salt, 1, ones.data(), &a, &d);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(d, 126u);
}

}  // namespace
