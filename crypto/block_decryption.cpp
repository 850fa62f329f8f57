#include "crypto/block_decryption.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cast5_interleaved.h"
#include "crypto/cipher_descriptor.h"
#include "crypto/secure_wipe.h"
#include "crypto/sha1.h"

namespace {

constexpr unsigned HalfSize = BlockSize / 2;
constexpr unsigned SummedWords = 126;

void DecryptLane(const Cast5Context* keySchedule, uint8_t* registerBytes, const uint8_t* source,
                 uint8_t* destination) {
    uint8_t keystream[8];
    uint8_t cipher[8];
    std::memcpy(cipher, source, 8);  // read before the destination is written
    Cast5Cipher.encrypt(keySchedule, registerBytes, keystream);
    for (int k = 0; k < 8; ++k) destination[k] = static_cast<uint8_t>(cipher[k] ^ keystream[k]);
    std::memcpy(registerBytes, cipher, 8);
}

}  // namespace

void DecryptLanes(const Cast5Context* keySchedule, const uint8_t* iv, const uint8_t* source,
                  uint8_t* destination, unsigned units) {
    uint8_t laneA[8];
    uint8_t laneB[8];
    std::memcpy(laneA, iv, 8);
    std::memcpy(laneB, iv + 8, 8);
    for (unsigned unit = 0; unit < units; ++unit) {
        const unsigned at = unit * LaneUnitSize;
        DecryptLane(keySchedule, laneA, source + at, destination + at);
        DecryptLane(keySchedule, laneB, source + at + 8, destination + at + 8);
    }
}

void ComputeBlockSums(const uint8_t* salt, uint32_t blockNumber, const uint8_t* plain,
                      uint32_t* sumA, uint32_t* sumD) {
    uint32_t a = LoadLittleEndian32(salt + 4) + blockNumber;
    uint32_t d = LoadLittleEndian32(salt) + blockNumber;
    for (unsigned i = 0; i < SummedWords; ++i) {
        a += LoadLittleEndian32(plain + 4 * i);
        d += a;
    }
    *sumA = a;
    *sumD = d;
}

namespace {

// Decrypts one half: 16 units of two lanes, whose registers are known before any keystream is
// computed (the ciphertext of the unit before, or the IV words for unit 0), so the 32
// encryptions run four at a time. Words are big-endian, as CAST5 reads them.
void DecryptHalf(const Cast5Context* keySchedule, const uint32_t* ivWords,
                 const uint32_t* cipherWords, uint32_t* plainWords) {
    for (unsigned first = 0; first < 2 * UnitsPerHalf; first += 4) {
        uint32_t left[4], right[4];
        for (unsigned j = 0; j < 4; ++j) {
            const unsigned lane = first + j;  // unit = lane / 2; lane A even, lane B odd
            const uint32_t* reg = lane < 2 ? ivWords + 2 * lane : cipherWords + 2 * (lane - 2);
            left[j] = reg[0];
            right[j] = reg[1];
        }
        Cast5EncryptFour(keySchedule, left, right);
        for (unsigned j = 0; j < 4; ++j) {
            const unsigned at = 2 * (first + j);
            plainWords[at] = cipherWords[at] ^ left[j];
            plainWords[at + 1] = cipherWords[at + 1] ^ right[j];
        }
    }
}

}  // namespace

void DecryptBlock(const ArchiveTrailer* trailer, const Cast5Context* keySchedule,
                  uint32_t blockNumber, const uint8_t* encrypted, uint8_t* plain) {
    // Everything is read before anything is written: plain may be the encrypted buffer.
    uint32_t cipherWords[BlockSize / 4];
    uint32_t plainWords[BlockSize / 4];
    LoadBigEndianWords(cipherWords, encrypted, BlockSize / 4);

    constexpr unsigned HalfWords = HalfSize / 4;
    // Second half first: its IV is the last unit of the encrypted first half.
    DecryptHalf(keySchedule, cipherWords + HalfWords - 4, cipherWords + HalfWords,
                plainWords + HalfWords);
    // The first half's IV: the last 8 decrypted bytes, then their complement.
    const uint32_t iv[4] = {plainWords[126], plainWords[127], ~plainWords[126], ~plainWords[127]};
    DecryptHalf(keySchedule, iv, cipherWords, plainWords);

    for (unsigned i = 0; i < BlockSize / 4; ++i) StoreBigEndian32(plain + 4 * i, plainWords[i]);
    uint32_t a;
    uint32_t d;
    ComputeBlockSums(trailer->salt, blockNumber, plain, &a, &d);
    StoreLittleEndian32(plain + 504, LoadLittleEndian32(plain + 504) ^ d);
    StoreLittleEndian32(plain + 508, LoadLittleEndian32(plain + 508) ^ a);
    SecureWipe(plainWords, sizeof plainWords);
}
