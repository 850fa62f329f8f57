#include "secure_edit/utf16_to_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/status_codes.h"
#include "tests/support/hex.h"

namespace {

constexpr uint8_t Untouched = 0xEE;
constexpr uint32_t GuardBytes = 2;

struct OutputCase {
    const char* name;
    std::vector<uint16_t> units;  // a zero unit is appended as the text's end
    uint32_t sourceUnits;
    uint32_t destinationSize;
    const char* expected;  // the whole destination afterwards, guard bytes included
    int32_t result;
    uint32_t byteCount;
};

// The destination is followed by guard bytes, so a write past destinationSize shows as a
// changed guard ("ee").
TEST(Utf16ToUtf8, OutputMode) {
    const OutputCase cases[] = {
        {"fits with terminator", {0x61, 0x62, 0x63}, 3, 4, "61626300eeee", StatusOk, 3},
        {"no room for terminator", {0x61, 0x62, 0x63}, 3, 3, "616263eeee", ErrorBufferTooSmall, 3},
        {"two-byte unit does not fit", {0x61, 0xE9}, 2, 2, "6100eeee", StatusOk, 1},
        {"three-byte unit", {0x20AC}, 1, 4, "e282ac00eeee", StatusOk, 3},
        {"empty text", {}, 5, 1, "00eeee", StatusOk, 0},
        {"empty text, no room", {}, 5, 0, "eeee", ErrorBufferTooSmall, 0},
        {"sourceUnits limits the text", {0x61, 0x62, 0x63}, 2, 4, "616200eeeeee", StatusOk, 2},
        {"lone surrogate ends the text", {0xD800, 0x61}, 2, 8, "00eeeeeeeeeeeeeeeeee", StatusOk, 0},
        {"surrogate cut off by sourceUnits",
         {0xD83D, 0xDE00},
         1,
         8,
         "00eeeeeeeeeeeeeeeeee",
         StatusOk,
         0},
        {"pair D800 DC00", {0xD800, 0xDC00}, 2, 5, "f48db08000eeee", StatusOk, 4},
        {"pair D83D DE00", {0xD83D, 0xDE00}, 2, 5, "f49d888000eeee", StatusOk, 4},
        {"pair in reverse order", {0xDE00, 0xD83D}, 2, 5, "f28da0bd00eeee", StatusOk, 4},
        {"pair fills the destination",
         {0xD83D, 0xDE00},
         2,
         4,
         "f49d8880eeee",
         ErrorBufferTooSmall,
         4},
        {"pair does not fit", {0x61, 0xD83D, 0xDE00}, 3, 4, "6100eeeeeeee", StatusOk, 1},
        {"boundaries of each length",
         {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF},
         7,
         18,
         "7fc280dfbfe0a080ed9fbfee8080efbfbf00eeee",
         StatusOk,
         17},
        {"stops at a zero unit", {0x61, 0x00, 0x62}, 3, 4, "6100eeeeeeee", StatusOk, 1},
    };
    for (const OutputCase& c : cases) {
        std::vector<uint16_t> source = c.units;
        source.push_back(0);
        std::vector<uint8_t> destination(c.destinationSize + GuardBytes, Untouched);
        uint32_t byteCount = 12345;
        const int32_t result = Utf16ToUtf8(source.data(), c.sourceUnits, destination.data(),
                                           c.destinationSize, &byteCount);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(byteCount, c.byteCount) << c.name;
        EXPECT_EQ(ToHex(destination), c.expected) << c.name;
    }
}

TEST(Utf16ToUtf8, NoSourceGivesTheTerminatorOnly) {
    uint8_t destination[2] = {Untouched, Untouched};
    uint32_t byteCount = 99;
    EXPECT_EQ(Utf16ToUtf8(nullptr, 10, destination, 2, &byteCount), StatusOk);
    EXPECT_EQ(ToHex(destination, 2), "00ee");
    EXPECT_EQ(byteCount, 0u);
}

TEST(Utf16ToUtf8, ByteCountIsOptional) {
    const uint16_t source[] = {0x61, 0};
    uint8_t destination[2] = {};
    EXPECT_EQ(Utf16ToUtf8(source, 1, destination, 2, nullptr), StatusOk);
    EXPECT_EQ(Utf16ToUtf8(source, 1, nullptr, 0, nullptr), 1);
}

struct LengthCase {
    const char* name;
    std::vector<uint16_t> units;
    uint32_t sourceUnits;
    uint32_t byteCount;
    int32_t examined;
};

TEST(Utf16ToUtf8, LengthOnlyMode) {
    const LengthCase cases[] = {
        {"ascii and two-byte", {0x61, 0xE9}, 10, 3, 2},
        {"three-byte", {0x20AC}, 10, 3, 1},
        {"each surrogate counts two", {0xD83D, 0xDE00}, 10, 4, 2},
        {"lone surrogate counts two", {0xD800, 0x61}, 10, 3, 2},
        {"sourceUnits limits", {0x61, 0x62, 0x63}, 2, 2, 2},
        {"stops at a zero unit", {0x61, 0x00, 0x62}, 10, 1, 1},
        {"empty", {}, 10, 0, 0},
    };
    for (const LengthCase& c : cases) {
        std::vector<uint16_t> source = c.units;
        source.push_back(0);
        uint32_t byteCount = 12345;
        EXPECT_EQ(Utf16ToUtf8(source.data(), c.sourceUnits, nullptr, 0, &byteCount), c.examined)
            << c.name;
        EXPECT_EQ(byteCount, c.byteCount) << c.name;
    }
    uint32_t byteCount = 12345;
    EXPECT_EQ(Utf16ToUtf8(nullptr, 10, nullptr, 0, &byteCount), 0);
    EXPECT_EQ(byteCount, 0u);
}

}  // namespace
