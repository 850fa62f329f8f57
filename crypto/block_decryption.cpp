#include "crypto/block_decryption.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/secure_wipe.h"
#include "crypto/cast5_interleaved.h"
#include "crypto/cipher_descriptor.h"

namespace {

constexpr unsigned HalfSize = BlockSize / 2;
constexpr unsigned SummedWords = 126;

}  // namespace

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

constexpr unsigned IvWords = LaneUnitSize / 4;
constexpr unsigned LanesPerHalf = 2 * UnitsPerHalf;

// Decrypts one half into plain. chain holds the half's IV (4 words) followed by its 64 encrypted
// words, big-endian as CAST5 reads them: lane j's register is then words 2j and 2j + 1 (the IV
// for units 0, the encrypted unit before otherwise) and its encrypted words follow four words
// later. Every register is known before any keystream is made, so the 32 encryptions run eight
// at a time.
void DecryptHalf(const Cast5Context* keySchedule, const uint32_t* chain, uint8_t* plain) {
    uint32_t keystream[2 * Cast5InterleavedBlocks];
    for (unsigned first = 0; first < LanesPerHalf; first += Cast5InterleavedBlocks) {
        Cast5EncryptEight(keySchedule, chain + 2 * first, keystream);
        for (unsigned j = 0; j < 2 * Cast5InterleavedBlocks; ++j) {
            const unsigned word = 2 * first + j;
            StoreBigEndian32(plain + 4 * word, chain[IvWords + word] ^ keystream[j]);
        }
    }
    SecureWipe(keystream, sizeof keystream);
}

}  // namespace

void DecryptBlock(const ArchiveTrailer* trailer, const Cast5Context* keySchedule,
                  uint32_t blockNumber, const uint8_t* encrypted, uint8_t* plain) {
    // The first half's IV, then every encrypted word: read before anything is written, so plain
    // may be the encrypted buffer.
    uint32_t words[IvWords + BlockSize / 4];
    uint32_t* const cipherWords = words + IvWords;
    LoadBigEndianWords(cipherWords, encrypted, BlockSize / 4);

    constexpr unsigned HalfWords = HalfSize / 4;
    // Second half first: its IV is the last unit of the encrypted first half, which the
    // encrypted words of the second half follow.
    DecryptHalf(keySchedule, cipherWords + HalfWords - IvWords, plain + HalfSize);
    // The first half's IV: the last 8 decrypted bytes, then their complement.
    words[0] = LoadBigEndian32(plain + BlockSize - 8);
    words[1] = LoadBigEndian32(plain + BlockSize - 4);
    words[2] = ~words[0];
    words[3] = ~words[1];
    DecryptHalf(keySchedule, words, plain);
    SecureWipe(words, IvWords * sizeof words[0]);
    MaskWithBlockSums(trailer->salt, blockNumber, plain);
}
