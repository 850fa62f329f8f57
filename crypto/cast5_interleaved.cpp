#include "crypto/cast5_interleaved.h"

#include <cstddef>

#include "base/byte_order.h"
#include "crypto/cast5_sboxes.h"

namespace {

// The round functions of cast5_rounds.h, with the four boxes reached from one base pointer and
// byte indices that are plainly unsigned: the compiler then folds each box's offset into the
// address instead of spending a register or an addition on it (a tenth fewer instructions here,
// where eight chains leave no register to spare).
inline uint32_t S1(const uint32_t* s, uint32_t i) { return s[std::size_t{i >> 24}]; }
inline uint32_t S2(const uint32_t* s, uint32_t i) {
    return (s + 256)[static_cast<uint8_t>(i >> 16)];
}
inline uint32_t S3(const uint32_t* s, uint32_t i) {
    return (s + 512)[static_cast<uint8_t>(i >> 8)];
}
inline uint32_t S4(const uint32_t* s, uint32_t i) { return (s + 768)[static_cast<uint8_t>(i)]; }

inline uint32_t RoundType1(const uint32_t* s, uint32_t data, uint32_t km, uint32_t kr) {
    const uint32_t i = RotateLeft32(km + data, kr);
    return ((S1(s, i) ^ S2(s, i)) - S3(s, i)) + S4(s, i);
}

inline uint32_t RoundType2(const uint32_t* s, uint32_t data, uint32_t km, uint32_t kr) {
    const uint32_t i = RotateLeft32(km ^ data, kr);
    return ((S1(s, i) - S2(s, i)) + S3(s, i)) ^ S4(s, i);
}

inline uint32_t RoundType3(const uint32_t* s, uint32_t data, uint32_t km, uint32_t kr) {
    const uint32_t i = RotateLeft32(km - data, kr);
    return ((S1(s, i) + S2(s, i)) ^ S3(s, i)) - S4(s, i);
}

}  // namespace

// Round r on all eight blocks, one after the other: block j's next round waits only for its own
// previous one, seven rounds of other blocks back. r counts from 1 at the round whose keys k
// points at.
#define CAST5_ROUND_EIGHT(type, target, source, r)                   \
    do {                                                             \
        const uint32_t km = k[2 * ((r)-1)], kr = k[2 * ((r)-1) + 1]; \
        _Pragma("GCC unroll 8") for (unsigned j = 0; j < 8; ++j) {   \
            target[j] ^= RoundType##type(boxes, source[j], km, kr);  \
        }                                                            \
    } while (0)

void Cast5EncryptEight(const Cast5Context* context, const uint32_t* blocks, uint32_t* outputs) {
    static_assert(Cast5InterleavedBlocks == 8, "the rounds below are written for eight blocks");
    const uint32_t* boxes = kCast5Sboxes[0];
    uint32_t l[8], r[8];
    _Pragma("GCC unroll 8") for (unsigned j = 0; j < 8; ++j) {
        l[j] = blocks[2 * j];
        r[j] = blocks[2 * j + 1];
    }
    // The round types repeat every three rounds and the halves every two: rounds 1-6 and 7-12
    // are one passage of code, run twice (the fully written-out sixteen rounds are the largest
    // function of the executable; the loop costs nothing measurable, unlike one that also folds
    // rounds 13-16 into it).
    const uint32_t* k = context->words;
    for (int pass = 0; pass < 2; ++pass, k += 2 * 6) {
        CAST5_ROUND_EIGHT(1, l, r, 1);
        CAST5_ROUND_EIGHT(2, r, l, 2);
        CAST5_ROUND_EIGHT(3, l, r, 3);
        CAST5_ROUND_EIGHT(1, r, l, 4);
        CAST5_ROUND_EIGHT(2, l, r, 5);
        CAST5_ROUND_EIGHT(3, r, l, 6);
    }
    CAST5_ROUND_EIGHT(1, l, r, 1);  // rounds 13-16
    CAST5_ROUND_EIGHT(2, r, l, 2);
    CAST5_ROUND_EIGHT(3, l, r, 3);
    CAST5_ROUND_EIGHT(1, r, l, 4);
    _Pragma("GCC unroll 8") for (unsigned j = 0; j < 8; ++j) {
        outputs[2 * j] = r[j];
        outputs[2 * j + 1] = l[j];
    }
}
