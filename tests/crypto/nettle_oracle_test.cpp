// Native only: Nettle as an independent oracle for CAST-128 and SHA-1 on many random inputs.
#include <gtest/gtest.h>
#include <nettle/cast128.h>
#include <nettle/sha1.h>

#include <cstring>
#include <random>
#include <vector>

#include "crypto/cast5.h"
#include "crypto/sha1.h"

namespace {

TEST(NettleOracle, Cast5AgreesOnRandomKeysAndBlocks) {
    // The seed is fixed and std::mt19937 yields the same sequence everywhere, so a reported trial
    // number can be reproduced.
    std::mt19937 random(12345);
    for (int trial = 0; trial < 2000; ++trial) {
        uint8_t key[16], block[8];
        for (auto& b : key) b = static_cast<uint8_t>(random());
        for (auto& b : block) b = static_cast<uint8_t>(random());
        cast128_ctx theirs;
        cast128_set_key(&theirs, key);
        uint8_t expected[8];
        cast128_encrypt(&theirs, 8, expected, block);

        Cast5Context ours;
        Cast5KeySetup(&ours, key);
        uint8_t actual[8];
        Cast5Encrypt(&ours, block, actual);
        ASSERT_EQ(0, std::memcmp(actual, expected, 8)) << "trial " << trial;
        uint8_t back[8];
        Cast5Decrypt(&ours, actual, back);
        // Decryption is checked by round trip. The ciphertext already matched Nettle's, so an
        // error shared by our two directions cannot cancel out unseen.
        ASSERT_EQ(0, std::memcmp(back, block, 8)) << "trial " << trial;
    }
}

TEST(NettleOracle, Sha1AgreesOnRandomMessagesAndSplits) {
    std::mt19937 random(54321);
    for (int trial = 0; trial < 300; ++trial) {
        // Lengths run from 0 to 699 bytes, up to ten full 64-byte blocks and a partial one.
        std::vector<uint8_t> message(random() % 700);
        for (auto& b : message) b = static_cast<uint8_t>(random());
        sha1_ctx theirs;
        sha1_init(&theirs);
        sha1_update(&theirs, message.size(), message.data());
        uint8_t expected[20];
        sha1_digest(&theirs, 20, expected);

        Sha1Context ours = {};
        Sha1Init(&ours);
        std::size_t offset = 0;
        while (offset < message.size()) {
            // Pieces are 0 to 129 bytes long, so one call may add nothing or span two whole
            // blocks. The minimum keeps the last piece inside the message; an empty piece only
            // repeats the loop.
            const std::size_t piece =
                std::min<std::size_t>(random() % 130, message.size() - offset);
            Sha1Update(&ours, message.data() + offset, static_cast<uint32_t>(piece));
            offset += piece;
        }
        ASSERT_EQ(0, std::memcmp(Sha1Final(&ours), expected, 20)) << "trial " << trial;
    }
}

}  // namespace
