// The program's adler32 for zlib, in place of the library's (adler32.o brings 1.9 KiB: a
// 16-byte unrolled body with a second copy for short inputs, and the combine functions nothing
// here calls). The payload's driver checks every zlib stream with it, so this one keeps the same
// shape where it counts: the sums are reduced once per 5552 bytes, the most that cannot overflow 32
// bits, and the inner step is sixteen bytes at a time, laid out in a row.
#include <zlib.h>

#include <cstdint>

namespace {

constexpr uint32_t Modulus = 65521;    // the largest prime below 65536
constexpr uint32_t MostPerRun = 5552;  // bytes before b can pass 2^32 - 1

}  // namespace

uLong ZEXPORT adler32(uLong adler, const Bytef* buf, uInt len) {
    if (buf == Z_NULL) return 1;  // zlib's initial value
    uint32_t a = static_cast<uint32_t>(adler) & 0xFFFF;
    uint32_t b = (static_cast<uint32_t>(adler) >> 16) & 0xFFFF;
    while (len > 0) {
        uInt run = len < MostPerRun ? len : MostPerRun;
        len -= run;
        for (; run >= 16; run -= 16, buf += 16) {
#pragma GCC unroll 16
            for (int i = 0; i < 16; ++i) {
                a += buf[i];
                b += a;
            }
        }
        for (; run > 0; --run) {
            a += *buf++;
            b += a;
        }
        a %= Modulus;
        b %= Modulus;
    }
    return (b << 16) | a;
}
