#include "crypto/cast5.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/cast5_rounds.h"
#include "crypto/secure_wipe.h"

namespace {

using namespace cast5_rounds;

// Byte n (0..15, most significant first) of a 16-byte value kept as four big-endian words.
inline uint32_t ByteOf(const uint32_t* words, int n) {
    return (words[n >> 2] >> (24 - 8 * (n & 3))) & 0xFF;
}

// The four lines that turn x into z, and z back into x, of the RFC 2144 key schedule.
inline void XToZ(const uint32_t* x, uint32_t* z) {
    z[0] = x[0] ^ S5[ByteOf(x, 0xD)] ^ S6[ByteOf(x, 0xF)] ^ S7[ByteOf(x, 0xC)] ^
           S8[ByteOf(x, 0xE)] ^ S7[ByteOf(x, 0x8)];
    z[1] = x[2] ^ S5[ByteOf(z, 0x0)] ^ S6[ByteOf(z, 0x2)] ^ S7[ByteOf(z, 0x1)] ^
           S8[ByteOf(z, 0x3)] ^ S8[ByteOf(x, 0xA)];
    z[2] = x[3] ^ S5[ByteOf(z, 0x7)] ^ S6[ByteOf(z, 0x6)] ^ S7[ByteOf(z, 0x5)] ^
           S8[ByteOf(z, 0x4)] ^ S5[ByteOf(x, 0x9)];
    z[3] = x[1] ^ S5[ByteOf(z, 0xA)] ^ S6[ByteOf(z, 0x9)] ^ S7[ByteOf(z, 0xB)] ^
           S8[ByteOf(z, 0x8)] ^ S6[ByteOf(x, 0xB)];
}

inline void ZToX(const uint32_t* z, uint32_t* x) {
    x[0] = z[2] ^ S5[ByteOf(z, 0x5)] ^ S6[ByteOf(z, 0x7)] ^ S7[ByteOf(z, 0x4)] ^
           S8[ByteOf(z, 0x6)] ^ S7[ByteOf(z, 0x0)];
    x[1] = z[0] ^ S5[ByteOf(x, 0x0)] ^ S6[ByteOf(x, 0x2)] ^ S7[ByteOf(x, 0x1)] ^
           S8[ByteOf(x, 0x3)] ^ S8[ByteOf(z, 0x2)];
    x[2] = z[1] ^ S5[ByteOf(x, 0x7)] ^ S6[ByteOf(x, 0x6)] ^ S7[ByteOf(x, 0x5)] ^
           S8[ByteOf(x, 0x4)] ^ S5[ByteOf(z, 0x1)];
    x[3] = z[3] ^ S5[ByteOf(x, 0xA)] ^ S6[ByteOf(x, 0x9)] ^ S7[ByteOf(x, 0xB)] ^
           S8[ByteOf(x, 0x8)] ^ S6[ByteOf(z, 0x3)];
}

inline uint32_t Subkey(const uint32_t* v, int a, int b, int c, int d, const uint32_t* box, int e) {
    return S5[ByteOf(v, a)] ^ S6[ByteOf(v, b)] ^ S7[ByteOf(v, c)] ^ S8[ByteOf(v, d)] ^
           box[ByteOf(v, e)];
}

// First kind of pass: subkeys 1-8 (and 17-24).
inline void KeyPassA(uint32_t* x, uint32_t* z, uint32_t* k) {
    XToZ(x, z);
    k[0] = Subkey(z, 0x8, 0x9, 0x7, 0x6, S5, 0x2);
    k[1] = Subkey(z, 0xA, 0xB, 0x5, 0x4, S6, 0x6);
    k[2] = Subkey(z, 0xC, 0xD, 0x3, 0x2, S7, 0x9);
    k[3] = Subkey(z, 0xE, 0xF, 0x1, 0x0, S8, 0xC);
    ZToX(z, x);
    k[4] = Subkey(x, 0x3, 0x2, 0xC, 0xD, S5, 0x8);
    k[5] = Subkey(x, 0x1, 0x0, 0xE, 0xF, S6, 0xD);
    k[6] = Subkey(x, 0x7, 0x6, 0x8, 0x9, S7, 0x3);
    k[7] = Subkey(x, 0x5, 0x4, 0xA, 0xB, S8, 0x7);
}

// Second kind of pass: subkeys 9-16 (and 25-32).
inline void KeyPassB(uint32_t* x, uint32_t* z, uint32_t* k) {
    XToZ(x, z);
    k[0] = Subkey(z, 0x3, 0x2, 0xC, 0xD, S5, 0x9);
    k[1] = Subkey(z, 0x1, 0x0, 0xE, 0xF, S6, 0xC);
    k[2] = Subkey(z, 0x7, 0x6, 0x8, 0x9, S7, 0x2);
    k[3] = Subkey(z, 0x5, 0x4, 0xA, 0xB, S8, 0x6);
    ZToX(z, x);
    k[4] = Subkey(x, 0x8, 0x9, 0x7, 0x6, S5, 0x3);
    k[5] = Subkey(x, 0xA, 0xB, 0x5, 0x4, S6, 0x7);
    k[6] = Subkey(x, 0xC, 0xD, 0x3, 0x2, S7, 0x8);
    k[7] = Subkey(x, 0xE, 0xF, 0x1, 0x0, S8, 0xD);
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
    uint32_t x[4] = {LoadBigEndian32(key), LoadBigEndian32(key + 4), LoadBigEndian32(key + 8),
                     LoadBigEndian32(key + 12)};
    uint32_t z[4];
    uint32_t subkeys[32];
    KeyPassA(x, z, subkeys);
    KeyPassB(x, z, subkeys + 8);
    KeyPassA(x, z, subkeys + 16);
    KeyPassB(x, z, subkeys + 24);
    for (int i = 0; i < 16; ++i) {
        context->words[2 * i] = subkeys[i];
        context->words[2 * i + 1] = subkeys[16 + i] & 31;
    }
    SecureWipe(x, sizeof x);
    SecureWipe(z, sizeof z);
    SecureWipe(subkeys, sizeof subkeys);
}

void Cast5Encrypt(const Cast5Context* context, const uint8_t* input, uint8_t* output) {
    const uint32_t* k = context->words;
    uint32_t l = LoadBigEndian32(input);
    uint32_t r = LoadBigEndian32(input + 4);
    CAST5_ROUND(1, l, r, 1);
    CAST5_ROUND(2, r, l, 2);
    CAST5_ROUND(3, l, r, 3);
    CAST5_ROUND(1, r, l, 4);
    CAST5_ROUND(2, l, r, 5);
    CAST5_ROUND(3, r, l, 6);
    CAST5_ROUND(1, l, r, 7);
    CAST5_ROUND(2, r, l, 8);
    CAST5_ROUND(3, l, r, 9);
    CAST5_ROUND(1, r, l, 10);
    CAST5_ROUND(2, l, r, 11);
    CAST5_ROUND(3, r, l, 12);
    CAST5_ROUND(1, l, r, 13);
    CAST5_ROUND(2, r, l, 14);
    CAST5_ROUND(3, l, r, 15);
    CAST5_ROUND(1, r, l, 16);
    StoreBigEndian32(output, r);
    StoreBigEndian32(output + 4, l);
}

void Cast5Decrypt(const Cast5Context* context, const uint8_t* input, uint8_t* output) {
    const uint32_t* k = context->words;
    uint32_t l = LoadBigEndian32(input);
    uint32_t r = LoadBigEndian32(input + 4);
    CAST5_ROUND(1, l, r, 16);
    CAST5_ROUND(3, r, l, 15);
    CAST5_ROUND(2, l, r, 14);
    CAST5_ROUND(1, r, l, 13);
    CAST5_ROUND(3, l, r, 12);
    CAST5_ROUND(2, r, l, 11);
    CAST5_ROUND(1, l, r, 10);
    CAST5_ROUND(3, r, l, 9);
    CAST5_ROUND(2, l, r, 8);
    CAST5_ROUND(1, r, l, 7);
    CAST5_ROUND(3, l, r, 6);
    CAST5_ROUND(2, r, l, 5);
    CAST5_ROUND(1, l, r, 4);
    CAST5_ROUND(3, r, l, 3);
    CAST5_ROUND(2, l, r, 2);
    CAST5_ROUND(1, r, l, 1);
    StoreBigEndian32(output, r);
    StoreBigEndian32(output + 4, l);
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
