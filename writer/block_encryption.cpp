/*
 * Encrypts one block at a time: the plain text is masked, then its two halves go through CFB in
 * order, the second continuing from the ciphertext of the first. The first half's starting value
 * comes from the end of the masked block, so a reader has to recover the second half first.
 */
#include "writer/block_encryption.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/secure_wipe.h"
#include "crypto/block_decryption.h"
#include "crypto/cipher_descriptor.h"

namespace {

constexpr unsigned HalfSize = BlockSize / 2;

// Two-lane CFB encryption of one half: each lane register takes the ciphertext it produced.
void EncryptLanes(const Cast5Context* keySchedule, const uint8_t* iv, const uint8_t* source,
                  uint8_t* destination) {
    uint8_t lanes[2][8];
    std::memcpy(lanes[0], iv, 8);
    std::memcpy(lanes[1], iv + 8, 8);
    for (unsigned unit = 0; unit < UnitsPerHalf; ++unit) {
        for (unsigned lane = 0; lane < 2; ++lane) {
            // The lanes take turns in 8-byte pieces: unit 3 of lane 1 starts at 3 * 16 + 8 = 56.
            const unsigned at = unit * LaneUnitSize + lane * 8;
            uint8_t keystream[8];
            Cast5Cipher.encrypt(keySchedule, lanes[lane], keystream);
            for (int k = 0; k < 8; ++k) {
                destination[at + k] = static_cast<uint8_t>(source[at + k] ^ keystream[k]);
            }
            std::memcpy(lanes[lane], destination + at, 8);
        }
    }
}

}  // namespace

void EncryptBlock(const uint8_t* salt, const Cast5Context* keySchedule, uint32_t blockNumber,
                  const uint8_t* plain, uint8_t* encrypted) {
    // Working on a copy lets `plain` and `encrypted` be the same buffer.
    uint8_t masked[BlockSize];
    std::memcpy(masked, plain, BlockSize);
    MaskWithBlockSums(salt, blockNumber, masked);

    uint8_t iv[LaneUnitSize];
    std::memcpy(iv, masked + BlockSize - 8, 8);
    // The second lane starts from the complement, so the two lanes never start alike.
    for (int k = 0; k < 8; ++k) iv[8 + k] = static_cast<uint8_t>(~iv[k]);
    EncryptLanes(keySchedule, iv, masked, encrypted);
    std::memcpy(iv, encrypted + HalfSize - LaneUnitSize, LaneUnitSize);
    EncryptLanes(keySchedule, iv, masked + HalfSize, encrypted + HalfSize);
    SecureWipe(masked, sizeof masked);
}
