#include "crypto/sha1.h"

#include <cstring>

#include "base/byte_order.h"
#include "crypto/cpu_features.h"
#include "crypto/sha1_compress.h"

namespace {

constexpr uint32_t kRound1 = 0x5A827999;
constexpr uint32_t kRound2 = 0x6ED9EBA1;
constexpr uint32_t kRound3 = 0x8F1BBCDC;
constexpr uint32_t kRound4 = 0xCA62C1D6;

inline uint32_t Choose(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
inline uint32_t Parity(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
inline uint32_t Majority(uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (d & (b | c)); }

// The schedule lives in a circular 16-word window: word i overwrites word i - 16.
#define SHA1_MESSAGE(i) (w[(i)&15])
#define SHA1_EXPAND(i) \
    (w[(i)&15] =       \
         RotateLeft32(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1))

#define SHA1_STEP(a, b, c, d, e, f, k, word)                 \
    do {                                                     \
        e += RotateLeft32(a, 5) + f(b, c, d) + (k) + (word); \
        b = RotateLeft32(b, 30);                             \
    } while (0)

// Five steps rotate the working variables back to their starting names.
#define SHA1_FIVE(f, k, W, i)                   \
    SHA1_STEP(a, b, c, d, e, f, k, W(i));       \
    SHA1_STEP(e, a, b, c, d, f, k, W((i) + 1)); \
    SHA1_STEP(d, e, a, b, c, f, k, W((i) + 2)); \
    SHA1_STEP(c, d, e, a, b, f, k, W((i) + 3)); \
    SHA1_STEP(b, c, d, e, a, f, k, W((i) + 4))

void Compress(Sha1Context* context) {
    uint32_t* w = context->blockWords;
    uint32_t a = context->digestState[0];
    uint32_t b = context->digestState[1];
    uint32_t c = context->digestState[2];
    uint32_t d = context->digestState[3];
    uint32_t e = context->digestState[4];

    // Each group of five steps leaves the variables under their starting names, so the groups
    // of a round run as a loop: a quarter of the code of eighty written-out steps (this is the
    // executable's), at the cost of computing the window's indices.
    for (unsigned step = 0; step < 15; step += 5) {
        SHA1_FIVE(Choose, kRound1, SHA1_MESSAGE, step);
    }
    SHA1_STEP(a, b, c, d, e, Choose, kRound1, SHA1_MESSAGE(15));
    SHA1_STEP(e, a, b, c, d, Choose, kRound1, SHA1_EXPAND(16));
    SHA1_STEP(d, e, a, b, c, Choose, kRound1, SHA1_EXPAND(17));
    SHA1_STEP(c, d, e, a, b, Choose, kRound1, SHA1_EXPAND(18));
    SHA1_STEP(b, c, d, e, a, Choose, kRound1, SHA1_EXPAND(19));
    for (unsigned step = 20; step < 40; step += 5) {
        SHA1_FIVE(Parity, kRound2, SHA1_EXPAND, step);
    }
    for (unsigned step = 40; step < 60; step += 5) {
        SHA1_FIVE(Majority, kRound3, SHA1_EXPAND, step);
    }
    for (unsigned step = 60; step < 80; step += 5) {
        SHA1_FIVE(Parity, kRound4, SHA1_EXPAND, step);
    }

    context->digestState[0] += a;
    context->digestState[1] += b;
    context->digestState[2] += c;
    context->digestState[3] += d;
    context->digestState[4] += e;
}

#undef SHA1_FIVE
#undef SHA1_STEP
#undef SHA1_EXPAND
#undef SHA1_MESSAGE

Sha1Compressor ChooseCompressor() {
#if defined(__i386__) || defined(__x86_64__)
    if (ProcessorHasShaExtensions()) return Sha1CompressWithShaExtensions;
#endif
    return Sha1CompressPortable;
}

// Chosen before main runs, once.
Sha1Compressor TheCompressor = ChooseCompressor();

}  // namespace

void Sha1CompressPortable(Sha1Context* context, const uint8_t* blocks, std::size_t count) {
    for (; count != 0; --count, blocks += 64) {
        LoadBigEndianWords(context->blockWords, blocks, 16);
        Compress(context);
    }
}

Sha1Compressor Sha1ActiveCompressor() { return TheCompressor; }

Sha1Compressor Sha1UseCompressor(Sha1Compressor compressor) {
    const Sha1Compressor before = TheCompressor;
    TheCompressor = compressor;
    return before;
}

void Sha1Init(Sha1Context* context) {
    context->lengthHigh = 0;
    context->lengthLow = 0;
    context->digestState[0] = 0x67452301;
    context->digestState[1] = 0xEFCDAB89;
    context->digestState[2] = 0x98BADCFE;
    context->digestState[3] = 0x10325476;
    context->digestState[4] = 0xC3D2E1F0;
}

void Sha1Update(Sha1Context* context, const uint8_t* bytes, uint32_t length) {
    const uint32_t used = context->lengthLow % 64;
    context->lengthLow += length;
    if (context->lengthLow < length) {
        ++context->lengthHigh;
    }
    if (length < 64 - used) {
        // The key derivation's pieces are a few bytes long: a loop beats a call to memcpy.
        uint8_t* into = context->block + used;
        for (uint32_t i = 0; i < length; ++i) into[i] = bytes[i];
        return;
    }
    if (used != 0) {
        const uint32_t fill = 64 - used;
        std::memcpy(context->block + used, bytes, fill);
        TheCompressor(context, context->block, 1);
        bytes += fill;
        length -= fill;
    }
    if (length >= 64) {
        TheCompressor(context, bytes, length / 64);
        bytes += length / 64 * 64;
        length %= 64;
    }
    if (length != 0) {
        std::memcpy(context->block, bytes, length);
    }
}

const uint8_t* Sha1Final(Sha1Context* context) {
    const uint32_t pos = context->lengthLow % 64;
    context->block[pos] = 0x80;
    if (63 - pos < 8) {
        std::memset(context->block + pos + 1, 0, 63 - pos);
        TheCompressor(context, context->block, 1);
        std::memset(context->block, 0, 56);
    } else {
        std::memset(context->block + pos + 1, 0, 55 - pos);
    }
    // The message length in bits, high word first, in the last 8 bytes.
    StoreBigEndian32(context->block + 56, (context->lengthHigh << 3) | (context->lengthLow >> 29));
    StoreBigEndian32(context->block + 60, context->lengthLow << 3);
    TheCompressor(context, context->block, 1);
    for (int i = 0; i < 5; ++i) {
        StoreBigEndian32(context->digestBytes + 4 * i, context->digestState[i]);
    }
    return context->digestBytes;
}
