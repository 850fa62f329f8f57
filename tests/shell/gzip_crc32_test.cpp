// The program's own crc32 for zlib (shell/gzip_crc32.cpp), linked into this test instead of the
// library's: the published check values of CRC-32, and zlib's contract for the arguments.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace {

uLong Crc(const char* text) {
    return crc32(0, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text)));
}

TEST(GzipCrc32, GivesThePublishedCheckValues) {
    struct Case {
        const char* text;
        uLong crc;
    };
    const Case cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& c : cases) EXPECT_EQ(Crc(c.text), c.crc) << c.text;
}

TEST(GzipCrc32, ContinuesFromAnEarlierValue) {
    const uLong first = crc32(0, reinterpret_cast<const Bytef*>("1234"), 4);
    EXPECT_EQ(crc32(first, reinterpret_cast<const Bytef*>("56789"), 5), 0xCBF43926u);
}

TEST(GzipCrc32, NullBufferGivesTheInitialValue) { EXPECT_EQ(crc32(0x12345678, Z_NULL, 10), 0u); }

}  // namespace
