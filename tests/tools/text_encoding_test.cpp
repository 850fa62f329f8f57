#include "tools/qra/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/hex.h"

namespace {

std::string HexOf(const std::string& bytes) {
    return ToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(QraText, PassphraseBytesAreWhatTheWindowsFieldHandsOver) {
    struct Case {
        const char* utf8;
        const char* bytes;
        std::size_t units;
    };
    const Case cases[] = {
        {"", "", 0},
        {"abc", "616263", 3},
        {"\xC3\xA9", "c3a9", 1},              // é: standard
        {"\xE2\x82\xAC", "e282ac", 1},        // €: standard
        {"\xF0\x9F\x98\x80", "f49d8880", 2},  // U+1F600: the field's own four bytes
        {"\xF0\x90\x80\x80", "f48db080", 2},  // U+10000
    };
    for (const Case& c : cases) {
        std::string bytes;
        std::size_t units = 0;
        ASSERT_TRUE(PassphraseBytesFromUtf8(c.utf8, &bytes, &units)) << c.bytes;
        EXPECT_EQ(HexOf(bytes), c.bytes);
        EXPECT_EQ(units, c.units);
    }
}

TEST(QraText, InvalidUtf8IsRefused) {
    const char* cases[] = {
        "\xC3",              // cut short
        "\x80",              // lone continuation byte
        "\xC0\xAF",          // overlong '/'
        "\xED\xA0\x80",      // an encoded surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "a\xE2\x82",         // cut short at the end
    };
    for (const char* text : cases) {
        std::u16string units;
        EXPECT_FALSE(Utf8ToUtf16(text, &units)) << HexOf(text);
    }
}

TEST(QraText, CodePageRoundTrips) {
    struct Case {
        unsigned codePage;
        const char* utf8;
        const char* bytes;
    };
    const Case cases[] = {
        {1252, "caf\xC3\xA9", "636166e9"},
        {1252, "\xE2\x82\xAC", "80"},
        {1251, "\xD0\x96", "c6"},
        {437, "\xC3\xA9", "82"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        ASSERT_TRUE(Utf8ToCodePage(c.utf8, c.codePage, &bytes)) << c.bytes;
        EXPECT_EQ(HexOf(bytes), c.bytes);
        std::string back;
        ASSERT_TRUE(CodePageToUtf8(bytes, c.codePage, &back));
        EXPECT_EQ(back, c.utf8);
    }
}

TEST(QraText, CharactersTheCodePageCannotHoldAreRefused) {
    std::string bytes;
    EXPECT_FALSE(Utf8ToCodePage("\xD0\x96", 1252, &bytes));      // Cyrillic Zhe
    EXPECT_FALSE(Utf8ToCodePage("\xE6\x97\xA5", 1252, &bytes));  // a CJK ideograph
    EXPECT_FALSE(Utf8ToCodePage("\xC3\xA9", 1251, &bytes));      // é
}

}  // namespace
