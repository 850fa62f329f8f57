// The two SHA-1 compressions give the same digests: the published ones, and the same digest for
// the same message in random pieces. The one with the SHA extensions runs only on a processor
// that has them (the test says so when it cannot).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/archive_trailer.h"
#include "crypto/cpu_features.h"
#include "crypto/key_derivation.h"
#include "crypto/sha1.h"
#include "crypto/sha1_compress.h"
#include "tests/crypto/sha1_published_messages.h"
#include "tests/support/hex.h"

namespace {

// One test parameter. The name becomes the suffix of the test's name, so it may hold only letters,
// digits and underscores.
struct Compression {
    const char* name;
    Sha1Compressor compressor;
};

std::vector<Compression> Compressions() {
    std::vector<Compression> all = {{"portable", Sha1CompressPortable}};
#if defined(__i386__) || defined(__x86_64__)
    // Added only after the processor check, since executing the SHA instructions on a processor
    // without them would end the whole test program.
    if (ProcessorHasShaExtensions()) all.push_back({"sha", Sha1CompressWithShaExtensions});
#endif
    return all;
}

// Runs each test body with the parameter's compressor active. The active compressor is global
// state, so the destructor puts the earlier one back; otherwise later tests would hash with
// whichever was set last.
class Sha1CompressionTest : public ::testing::TestWithParam<Compression> {
   protected:
    // Sha1UseCompressor returns the compressor it replaces. As a member initializer this runs
    // before the test body.
    Sha1Compressor before = Sha1UseCompressor(GetParam().compressor);
    ~Sha1CompressionTest() override { Sha1UseCompressor(before); }
};

// Hashes the message in one call when random is null, otherwise in pieces of random length. An
// empty message makes no Sha1Update call at all.
std::string DigestInPieces(const std::vector<uint8_t>& message, std::mt19937* random) {
    Sha1Context context = {};
    Sha1Init(&context);
    for (std::size_t at = 0; at < message.size();) {
        std::size_t piece = message.size() - at;
        if (random != nullptr) {
            // Mostly short pieces, as the key derivation hashes; sometimes several blocks.
            const std::size_t limit = (*random)() % 4 == 0 ? 300 : 10;
            // A limit of 10 gives 0 to 9 bytes, a limit of 300 gives 0 to 299, enough for four
            // whole blocks in one call. A piece of 0 leaves the position unchanged and the loop
            // draws again.
            piece = std::min<std::size_t>(piece, (*random)() % limit);
        }
        Sha1Update(&context, message.data() + at, static_cast<uint32_t>(piece));
        at += piece;
    }
    return ToHex(Sha1Final(&context), 20);
}

TEST_P(Sha1CompressionTest, PublishedDigests) {
    std::mt19937 random(5);
    for (const Sha1PublishedMessage& c : Sha1PublishedMessages()) {
        const std::vector<uint8_t> message(c.message.begin(), c.message.end());
        EXPECT_EQ(DigestInPieces(message, nullptr), c.digest) << c.message.size();
        EXPECT_EQ(DigestInPieces(message, &random), c.digest) << c.message.size() << " in pieces";
    }
}

TEST_P(Sha1CompressionTest, RandomMessagesInRandomPiecesMatchThePortableDigest) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> message(random() % 2000);
        for (auto& b : message) b = static_cast<uint8_t>(random());
        // The reference digest needs the portable compressor, so the parameter's one is set aside
        // and put back before the second digest. Without that the portable code would be compared
        // with itself.
        const Sha1Compressor mine = Sha1UseCompressor(Sha1CompressPortable);
        const std::string expected = DigestInPieces(message, nullptr);
        Sha1UseCompressor(mine);
        ASSERT_EQ(DigestInPieces(message, &random), expected) << "trial " << trial;
    }
}

TEST_P(Sha1CompressionTest, KeyDerivationAgreesWithThePortableCompression) {
    const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t digest[ArchiveDigestSize];
    // Computed first, while the fixture's compressor is still active; the second derivation runs
    // after the switch to the portable one.
    DeriveArchiveDigest("correct horse", salt, 1000, digest);
    const Sha1Compressor mine = Sha1UseCompressor(Sha1CompressPortable);
    uint8_t portable[ArchiveDigestSize];
    DeriveArchiveDigest("correct horse", salt, 1000, portable);
    Sha1UseCompressor(mine);
    EXPECT_EQ(ToHex(digest, ArchiveDigestSize), ToHex(portable, ArchiveDigestSize));
}

// The lambda names the cases, as in Each/Sha1CompressionTest.PublishedDigests/sha.
INSTANTIATE_TEST_SUITE_P(Each, Sha1CompressionTest, ::testing::ValuesIn(Compressions()),
                         [](const auto& each) { return std::string(each.param.name); });

TEST(Sha1Compression, TheShaExtensionsAreUsedWhereThereAreAny) {
#if defined(__i386__) || defined(__x86_64__)
    if (!ProcessorHasShaExtensions()) GTEST_SKIP() << "this processor has no SHA extensions";
    // Looks at the compressor in force without setting one, so it depends on the fixture above
    // having restored the initial choice.
    EXPECT_EQ(Sha1ActiveCompressor(), Sha1CompressWithShaExtensions);
#else
    EXPECT_EQ(Sha1ActiveCompressor(), Sha1CompressPortable);
#endif
}

}  // namespace
