#include "crypto/block_decryption.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cipher_descriptor.h"
#include "crypto/secure_wipe.h"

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

void DecryptBlock(const ArchiveTrailer* trailer, const Cast5Context* keySchedule,
                  uint32_t blockNumber, const uint8_t* encrypted, uint8_t* plain) {
    // The second half's IV is the last unit of the encrypted first half; copied first, since
    // the plain block may be the encrypted one.
    uint8_t iv[LaneUnitSize];
    std::memcpy(iv, encrypted + HalfSize - LaneUnitSize, LaneUnitSize);
    DecryptLanes(keySchedule, iv, encrypted + HalfSize, plain + HalfSize, UnitsPerHalf);

    std::memcpy(iv, plain + BlockSize - 8, 8);
    for (int k = 0; k < 8; ++k) iv[8 + k] = static_cast<uint8_t>(~iv[k]);
    DecryptLanes(keySchedule, iv, encrypted, plain, UnitsPerHalf);

    uint32_t a;
    uint32_t d;
    ComputeBlockSums(trailer->salt, blockNumber, plain, &a, &d);
    StoreLittleEndian32(plain + 504, LoadLittleEndian32(plain + 504) ^ d);
    StoreLittleEndian32(plain + 508, LoadLittleEndian32(plain + 508) ^ a);
    SecureWipe(iv, sizeof iv);
}
