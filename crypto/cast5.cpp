#include "crypto/cast5.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/secure_wipe.h"
#include "crypto/cast5_rounds.h"

namespace {

using namespace cast5_rounds;

// The key schedule works on x (words 0-3) and z (words 4-7) of one 8-word state: byte n (0..31,
// most significant first) is byte n of x for n < 16 and byte n - 16 of z otherwise.
inline uint32_t ByteOf(const uint32_t* words, int n) {
    return (words[n >> 2] >> (24 - 8 * (n & 3))) & 0xFF;
}

constexpr int Z = 16;  // the first byte of z

// One line of the RFC 2144 key schedule: word target becomes word source XOR S5 to S8 of four
// bytes XOR S5 + box of a fifth byte. Lines 0-3 turn x into z, lines 4-7 z back into x; a
// table instead of sixteen written-out lines keeps this once-per-key code small.
struct MixLine {
    uint8_t target;
    uint8_t source;
    uint8_t bytes[5];
    uint8_t box;
};

constexpr MixLine MixLines[8] = {
    {4, 0, {0xD, 0xF, 0xC, 0xE, 0x8}, 2},
    {5, 2, {Z + 0x0, Z + 0x2, Z + 0x1, Z + 0x3, 0xA}, 3},
    {6, 3, {Z + 0x7, Z + 0x6, Z + 0x5, Z + 0x4, 0x9}, 0},
    {7, 1, {Z + 0xA, Z + 0x9, Z + 0xB, Z + 0x8, 0xB}, 1},
    {0, 6, {Z + 0x5, Z + 0x7, Z + 0x4, Z + 0x6, Z + 0x0}, 2},
    {1, 4, {0x0, 0x2, 0x1, 0x3, Z + 0x2}, 3},
    {2, 5, {0x7, 0x6, 0x5, 0x4, Z + 0x1}, 0},
    {3, 7, {0xA, 0x9, 0xB, 0x8, Z + 0x3}, 1},
};

// The subkeys of a pass: S5 to S8 of four bytes XOR S(5 + i % 4) of a fifth; the first four
// from z (after lines 0-3), the last four from x (after lines 4-7). Passes of the first kind
// make subkeys 1-8 and 17-24, of the second kind 9-16 and 25-32.
using SubkeyBytes = uint8_t[8][5];

constexpr SubkeyBytes FirstKindPass = {
    {Z + 0x8, Z + 0x9, Z + 0x7, Z + 0x6, Z + 0x2},
    {Z + 0xA, Z + 0xB, Z + 0x5, Z + 0x4, Z + 0x6},
    {Z + 0xC, Z + 0xD, Z + 0x3, Z + 0x2, Z + 0x9},
    {Z + 0xE, Z + 0xF, Z + 0x1, Z + 0x0, Z + 0xC},
    {0x3, 0x2, 0xC, 0xD, 0x8},
    {0x1, 0x0, 0xE, 0xF, 0xD},
    {0x7, 0x6, 0x8, 0x9, 0x3},
    {0x5, 0x4, 0xA, 0xB, 0x7},
};

constexpr SubkeyBytes SecondKindPass = {
    {Z + 0x3, Z + 0x2, Z + 0xC, Z + 0xD, Z + 0x9},
    {Z + 0x1, Z + 0x0, Z + 0xE, Z + 0xF, Z + 0xC},
    {Z + 0x7, Z + 0x6, Z + 0x8, Z + 0x9, Z + 0x2},
    {Z + 0x5, Z + 0x4, Z + 0xA, Z + 0xB, Z + 0x6},
    {0x8, 0x9, 0x7, 0x6, 0x3},
    {0xA, 0xB, 0x5, 0x4, 0x7},
    {0xC, 0xD, 0x3, 0x2, 0x8},
    {0xE, 0xF, 0x1, 0x0, 0xD},
};

// S5[b0] ^ S6[b1] ^ S7[b2] ^ S8[b3] ^ S(5 + box)[b4] of the state's bytes.
uint32_t MixBytes(const uint32_t* state, const uint8_t* bytes, int box) {
    uint32_t value = kCast5Sboxes[4 + box][ByteOf(state, bytes[4])];
    for (int i = 0; i < 4; ++i) value ^= kCast5Sboxes[4 + i][ByteOf(state, bytes[i])];
    return value;
}

void KeyPass(uint32_t* state, const SubkeyBytes& subkeyBytes, uint32_t* k) {
    for (int half = 0; half < 2; ++half) {
        for (int i = 4 * half; i < 4 * half + 4; ++i) {
            const MixLine& line = MixLines[i];
            state[line.target] = state[line.source] ^ MixBytes(state, line.bytes, line.box);
        }
        for (int i = 4 * half; i < 4 * half + 4; ++i) {
            k[i] = MixBytes(state, subkeyBytes[i], i % 4);
        }
    }
}

// The sixteen rounds, type 1, 2, 3, 1, ... by round, in order or (decrypting) reversed.
uint32_t RoundFunction(int round, uint32_t data, const uint32_t* k) {
    const uint32_t km = k[2 * round];
    const uint32_t kr = k[2 * round + 1];
    switch (round % 3) {
        case 0:
            return RoundType1(data, km, kr);
        case 1:
            return RoundType2(data, km, kr);
        default:
            return RoundType3(data, km, kr);
    }
}

void Rounds(const Cast5Context* context, const uint8_t* input, uint8_t* output, bool reversed) {
    uint32_t l = LoadBigEndian32(input);
    uint32_t r = LoadBigEndian32(input + 4);
    for (int step = 0; step < 16; ++step) {
        const uint32_t next = l ^ RoundFunction(reversed ? 15 - step : step, r, context->words);
        l = r;
        r = next;
    }
    StoreBigEndian32(output, r);
    StoreBigEndian32(output + 4, l);
}

void WashStep(Cast5Context* context, uint8_t* work, const uint8_t* piece) {
    std::memcpy(work + 16, piece, 8);
    Cast5KeySetup(context, work + 8);
    Cast5Encrypt(context, work, work + 24);
    Cast5KeySetup(context, work + 16);
    Cast5Encrypt(context, work + 8, work + 16);
    for (int k = 0; k < 8; ++k) {
        work[k] ^= work[24 + k];
        work[8 + k] ^= work[16 + k];
    }
}

}  // namespace

void Cast5KeySetup(Cast5Context* context, const uint8_t* key) {
    uint32_t state[8] = {LoadBigEndian32(key), LoadBigEndian32(key + 4), LoadBigEndian32(key + 8),
                         LoadBigEndian32(key + 12)};
    uint32_t subkeys[32];
    KeyPass(state, FirstKindPass, subkeys);
    KeyPass(state, SecondKindPass, subkeys + 8);
    KeyPass(state, FirstKindPass, subkeys + 16);
    KeyPass(state, SecondKindPass, subkeys + 24);
    for (int i = 0; i < 16; ++i) {
        context->words[2 * i] = subkeys[i];
        context->words[2 * i + 1] = subkeys[16 + i] & 31;
    }
    SecureWipe(state, sizeof state);
    SecureWipe(subkeys, sizeof subkeys);
}

void Cast5Encrypt(const Cast5Context* context, const uint8_t* input, uint8_t* output) {
    Rounds(context, input, output, false);
}

void Cast5Decrypt(const Cast5Context* context, const uint8_t* input, uint8_t* output) {
    Rounds(context, input, output, true);
}

void Cast5Wash(Cast5Context* context, const uint8_t* bytes, uint32_t length) {
    // W[0..15] is the chaining value; W[16..31] is scratch for each step.
    uint8_t work[32] = {};
    for (int j = 0; j < 8; ++j) {
        work[2 * j] = static_cast<uint8_t>(context->words[j] >> 8);
        work[2 * j + 1] = static_cast<uint8_t>(context->words[j]);
    }
    uint32_t offset = 0;
    for (; length - offset >= 8; offset += 8) {
        WashStep(context, work, bytes + offset);
    }
    const uint32_t remainder = length % 8;
    uint8_t last[8] = {};
    if (remainder != 0) {
        std::memcpy(last, bytes + offset, remainder);
    }
    last[remainder] = 0x80;
    if (remainder >= 6) {
        WashStep(context, work, last);
        std::memset(last, 0, 6);
    }
    // The closing piece: zeros after the marker (or, after a full marker piece, zeros
    // throughout), then the low 16 bits of the length, big-endian.
    last[6] = static_cast<uint8_t>(length >> 8);
    last[7] = static_cast<uint8_t>(length);
    WashStep(context, work, last);
    Cast5KeySetup(context, work);
    SecureWipe(work, sizeof work);
    SecureWipe(last, sizeof last);
}
