/*
 * Checks how a passphrase becomes an archive digest and how that digest decides whether a
 * passphrase is accepted. Data runs from passphrase, salt and iteration count to the digest, and
 * from there to the check value and the CAST-128 key schedule. The digest tests compare it with a
 * message written out in full and with fixed answers. The others build a trailer for a known
 * passphrase and hand it to CheckPassphrase, releasing the schedule when one comes back. They all
 * share one fixed salt.
 */
#include "crypto/key_derivation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/sha1.h"
#include "tests/support/hex.h"

namespace {

const std::vector<uint8_t> kSalt = FromHex("0102030405060708");

// Sets only the salt, the iteration count and the check value; the other trailer fields stay zero.
ArchiveTrailer TrailerFor(const std::string& passphrase, uint16_t iterations) {
    ArchiveTrailer trailer = {};
    std::memcpy(trailer.salt, kSalt.data(), 8);
    trailer.iterationCount = iterations;
    uint8_t digest[ArchiveDigestSize];
    DeriveArchiveDigest(passphrase.c_str(), trailer.salt, iterations, digest);
    ComputeCheckValue(digest, trailer.checkValue);
    return trailer;
}

// The hashed message written out: salt, then each round's passphrase and counter byte.
std::string DigestOfSpelledOutMessage(const std::string& passphrase, unsigned iterations) {
    std::vector<uint8_t> message = kSalt;
    for (unsigned round = 0; round < iterations; ++round) {
        message.insert(message.end(), passphrase.begin(), passphrase.end());
        // The counter is a single byte: round 255 appends 0xFF and round 256 starts again at 0x00.
        // "secret" with 1000 rounds makes 8 + 1000 * 7 = 7008 bytes.
        message.push_back(static_cast<uint8_t>(round % 256));
    }
    Sha1Context context = {};
    Sha1Init(&context);
    Sha1Update(&context, message.data(), static_cast<uint32_t>(message.size()));
    return ToHex(Sha1Final(&context), 20);
}

TEST(KeyDerivation, DigestIsTheSaltedIteratedMessage) {
    const std::vector<std::string> passphrases = {"", "secret", "p\xC3\xA4ssw\xC3\xB6rd"};
    for (const std::string& passphrase : passphrases) {
        // 255, 256 and 257 rounds sit on both sides of the counter's wrap; 0 leaves the salt
        // alone.
        for (unsigned iterations : {0u, 1u, 2u, 255u, 256u, 257u, 1000u}) {
            uint8_t digest[ArchiveDigestSize];
            DeriveArchiveDigest(passphrase.c_str(), kSalt.data(), static_cast<uint16_t>(iterations),
                                digest);
            EXPECT_EQ(ToHex(digest, 20), DigestOfSpelledOutMessage(passphrase, iterations))
                << "'" << passphrase << "' x" << iterations;
        }
    }
}

// Digests from an independent SHA-1, check values from an independent CAST-128.
TEST(KeyDerivation, KnownAnswers) {
    struct Case {
        const char* passphrase;
        uint16_t iterations;
        const char* digest;
        const char* checkValue;
    };
    // 65535 is the largest count a uint16_t holds; its last round, 65534, appends 65534 mod 256 =
    // 254.
    const Case cases[] = {
        {"secret", 1000, "b5b6e8b0f3f80bcb78abea1b17d21cf81ed67c76", "3d5f21fd92be78cb"},
        {"p\xC3\xA4ssw\xC3\xB6rd", 65535, "a6c13473ecc4831b16efa6638c27903c87ea94fa",
         "2c7085af6016212c"},
        {"", 3, "6ed5cbc7b626ce9ee55251fbe287210886b6a75a", "388e5a351884ca3e"},
    };
    for (const Case& c : cases) {
        uint8_t digest[ArchiveDigestSize];
        DeriveArchiveDigest(c.passphrase, kSalt.data(), c.iterations, digest);
        EXPECT_EQ(ToHex(digest, 20), c.digest);
        uint8_t check[CheckValueSize];
        ComputeCheckValue(digest, check);
        EXPECT_EQ(ToHex(check, 8), c.checkValue);
    }
}

TEST(KeyDerivation, RightPassphraseYieldsTheKeySchedule) {
    const ArchiveTrailer trailer = TrailerFor("secret", 1000);
    Cast5Context* key = nullptr;
    ASSERT_EQ(CheckPassphrase("secret", &trailer, &key), 1);
    // Fatal, because the memcmp below reads through the pointer.
    ASSERT_NE(key, nullptr);
    // The schedule is the one of D[0..15].
    uint8_t digest[ArchiveDigestSize];
    DeriveArchiveDigest("secret", trailer.salt, 1000, digest);
    Cast5Context expected;
    Cast5KeySetup(&expected, digest);
    EXPECT_EQ(0, std::memcmp(key, &expected, sizeof expected));
    ReleaseKeySchedule(key);
}

TEST(KeyDerivation, WrongPassphrasesAreRefused) {
    const ArchiveTrailer trailer = TrailerFor("Secret", 300);
    Cast5Context placeholder;
    // Near misses: letter case, a trailing space, nothing at all and a missing last letter.
    for (const char* wrong : {"secret", "SECRET", "Secret ", "", "Secre"}) {
        Cast5Context* key = &placeholder;  // must be overwritten with null
        EXPECT_EQ(CheckPassphrase(wrong, &trailer, &key), 0) << wrong;
        EXPECT_EQ(key, nullptr);
    }
    // The same trailer accepts its own passphrase, so the refusals above come from the passphrases
    // and not from an unusable trailer.
    Cast5Context* key = nullptr;
    EXPECT_EQ(CheckPassphrase("Secret", &trailer, &key), 1);
    ReleaseKeySchedule(key);
}

TEST(KeyDerivation, EmptyAndNonAsciiPassphrasesWork) {
    for (const char* passphrase : {"", "\xC3\xA9", "\xE2\x82\xAC 100"}) {
        // 257 rounds take the counter past its wrap here as well.
        const ArchiveTrailer trailer = TrailerFor(passphrase, 257);
        Cast5Context* key = nullptr;
        EXPECT_EQ(CheckPassphrase(passphrase, &trailer, &key), 1) << passphrase;
        ReleaseKeySchedule(key);
    }
}

// With no rounds the passphrase takes no part: the salt alone decides.
TEST(KeyDerivation, ZeroIterationsIgnoreThePassphrase) {
    const ArchiveTrailer trailer = TrailerFor("anything", 0);
    for (const char* passphrase : {"anything", "", "other"}) {
        Cast5Context* key = nullptr;
        EXPECT_EQ(CheckPassphrase(passphrase, &trailer, &key), 1);
        ReleaseKeySchedule(key);
    }
}

}  // namespace
