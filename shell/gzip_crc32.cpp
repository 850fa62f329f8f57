// The program's crc32 for zlib, in place of the library's tables (7.5 KiB of the executable).
// zlib's inflate calls crc32 only for gzip streams; the program inflates its payload with
// inflateBack, which never does, so the linker drops this today. Should a zlib part that refers
// to crc32 come back, this keeps the tables out: it is still the real CRC-32, bit by bit.
#include <zlib.h>

#include <cstdint>

uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
    if (buf == Z_NULL) return 0;  // zlib's initial value
    uint32_t value = ~static_cast<uint32_t>(crc);
    for (uInt at = 0; at < len; ++at) {
        value ^= buf[at];
        for (int bit = 0; bit < 8; ++bit)
            value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
    }
    return ~value;
}
