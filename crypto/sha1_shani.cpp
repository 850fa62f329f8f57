// SHA-1 compression with the x86 SHA extensions: four steps per SHA1RNDS4, the message
// schedule by SHA1MSG1, SHA1MSG2 and XOR, four words at a time. Compiled for those instructions
// in this file only (the rest of the program runs on processors without them); called only
// where ProcessorHasShaExtensions() is true.
#include "crypto/sha1_compress.h"

#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

#define SHA1_TARGET __attribute__((target("sha,sse4.1,ssse3")))

namespace {

// Reverses all 16 bytes: big-endian message words become host words, the first one in the top
// lane, where the SHA instructions expect it.
SHA1_TARGET inline __m128i LoadMessage(const uint8_t* bytes) {
    const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), reverse);
}

}  // namespace

// Steps 4g to 4g + 3 (group g, 1 to 19) with the message words w of the group, and the schedule
// kept three groups ahead: completes the words of group g + 1, adds w to those of g + 2, and
// begins those of g + 3 from the words of g - 1 (`older`) and w. `use` takes the next E value
// from the a of the state before the previous group; `keep` keeps the state for the next.
#define SHA1_GROUP(f, use, keep, w, next, after, older) \
    use = _mm_sha1nexte_epu32(use, w);                  \
    keep = abcd;                                        \
    next = _mm_sha1msg2_epu32(next, w);                 \
    abcd = _mm_sha1rnds4_epu32(abcd, use, f);           \
    older = _mm_sha1msg1_epu32(older, w);               \
    after = _mm_xor_si128(after, w)

SHA1_TARGET void Sha1CompressWithShaExtensions(Sha1Context* context, const uint8_t* blocks,
                                               std::size_t count) {
    uint32_t* state = context->digestState;
    // a, b, c, d with a in the top lane; e alone in the top lane of its own register.
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count != 0; --count, blocks += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e0;
        __m128i w0 = LoadMessage(blocks);
        __m128i w1 = LoadMessage(blocks + 16);
        __m128i w2 = LoadMessage(blocks + 32);
        __m128i w3 = LoadMessage(blocks + 48);
        __m128i e1;

        // Steps 0-15: the message words as given, the schedule begun.
        e0 = _mm_add_epi32(e0, w0);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        e1 = _mm_sha1nexte_epu32(e1, w1);
        e0 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 0);
        w0 = _mm_sha1msg1_epu32(w0, w1);
        e0 = _mm_sha1nexte_epu32(e0, w2);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        w1 = _mm_sha1msg1_epu32(w1, w2);
        w0 = _mm_xor_si128(w0, w2);
        e1 = _mm_sha1nexte_epu32(e1, w3);
        e0 = abcd;
        w0 = _mm_sha1msg2_epu32(w0, w3);
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 0);
        w2 = _mm_sha1msg1_epu32(w2, w3);
        w1 = _mm_xor_si128(w1, w3);

        // Steps 16-67: groups 4 to 16, the four registers taking turns.
        SHA1_GROUP(0, e0, e1, w0, w1, w2, w3);
        SHA1_GROUP(1, e1, e0, w1, w2, w3, w0);
        SHA1_GROUP(1, e0, e1, w2, w3, w0, w1);
        SHA1_GROUP(1, e1, e0, w3, w0, w1, w2);
        SHA1_GROUP(1, e0, e1, w0, w1, w2, w3);
        SHA1_GROUP(1, e1, e0, w1, w2, w3, w0);
        SHA1_GROUP(2, e0, e1, w2, w3, w0, w1);
        SHA1_GROUP(2, e1, e0, w3, w0, w1, w2);
        SHA1_GROUP(2, e0, e1, w0, w1, w2, w3);
        SHA1_GROUP(2, e1, e0, w1, w2, w3, w0);
        SHA1_GROUP(2, e0, e1, w2, w3, w0, w1);
        SHA1_GROUP(3, e1, e0, w3, w0, w1, w2);
        SHA1_GROUP(3, e0, e1, w0, w1, w2, w3);

        // Steps 68-79: the schedule runs out.
        e1 = _mm_sha1nexte_epu32(e1, w1);
        e0 = abcd;
        w2 = _mm_sha1msg2_epu32(w2, w1);
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 3);
        w3 = _mm_xor_si128(w3, w1);
        e0 = _mm_sha1nexte_epu32(e0, w2);
        e1 = abcd;
        w3 = _mm_sha1msg2_epu32(w3, w2);
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 3);
        e1 = _mm_sha1nexte_epu32(e1, w3);
        e0 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 3);

        // Add the block's result to the chaining values.
        e0 = _mm_sha1nexte_epu32(e0, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef SHA1_GROUP

#endif
