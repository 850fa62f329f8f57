#include "crypto/cast5_interleaved.h"

#include "crypto/cast5_rounds.h"

using namespace cast5_rounds;

// One round on all four blocks; written out so the compiler keeps four independent chains.
#define CAST5_ROUND_FOUR(type, target, source, r)                    \
    do {                                                             \
        const uint32_t km = k[2 * ((r)-1)], kr = k[2 * ((r)-1) + 1]; \
        target##0 ^= RoundType##type(source##0, km, kr);             \
        target##1 ^= RoundType##type(source##1, km, kr);             \
        target##2 ^= RoundType##type(source##2, km, kr);             \
        target##3 ^= RoundType##type(source##3, km, kr);             \
    } while (0)

void Cast5EncryptFour(const Cast5Context* context, uint32_t* left, uint32_t* right) {
    const uint32_t* k = context->words;
    uint32_t l0 = left[0], l1 = left[1], l2 = left[2], l3 = left[3];
    uint32_t r0 = right[0], r1 = right[1], r2 = right[2], r3 = right[3];
    CAST5_ROUND_FOUR(1, l, r, 1);
    CAST5_ROUND_FOUR(2, r, l, 2);
    CAST5_ROUND_FOUR(3, l, r, 3);
    CAST5_ROUND_FOUR(1, r, l, 4);
    CAST5_ROUND_FOUR(2, l, r, 5);
    CAST5_ROUND_FOUR(3, r, l, 6);
    CAST5_ROUND_FOUR(1, l, r, 7);
    CAST5_ROUND_FOUR(2, r, l, 8);
    CAST5_ROUND_FOUR(3, l, r, 9);
    CAST5_ROUND_FOUR(1, r, l, 10);
    CAST5_ROUND_FOUR(2, l, r, 11);
    CAST5_ROUND_FOUR(3, r, l, 12);
    CAST5_ROUND_FOUR(1, l, r, 13);
    CAST5_ROUND_FOUR(2, r, l, 14);
    CAST5_ROUND_FOUR(3, l, r, 15);
    CAST5_ROUND_FOUR(1, r, l, 16);
    left[0] = r0, left[1] = r1, left[2] = r2, left[3] = r3;
    right[0] = l0, right[1] = l1, right[2] = l2, right[3] = l3;
}
