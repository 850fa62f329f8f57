// AnsiToUtf16 in both forms of the program; ZEMQRA_TEST_STOPS_AT_FAILED_BYTE says which form
// this executable links.
#include "secure_edit/ansi_to_utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint16_t Untouched = 0x7777;
constexpr bool StopsAtFailedByte = ZEMQRA_TEST_STOPS_AT_FAILED_BYTE != 0;
constexpr uint32_t ShiftJis = 932;
constexpr uint32_t Western = 1252;

struct Output {
    uint32_t result;
    uint32_t unitCount;
    std::vector<uint16_t> destination;  // destinationUnits units, then one guard unit
};

Output Convert(uint32_t flags, uint32_t codePage, const std::string& source, uint32_t sourceBytes,
               uint32_t destinationUnits) {
    Output out;
    out.destination.assign(destinationUnits + 1, Untouched);
    out.unitCount = 12345;
    out.result = AnsiToUtf16(flags, codePage, source.c_str(), sourceBytes, out.destination.data(),
                             destinationUnits, &out.unitCount);
    return out;
}

TEST(AnsiToUtf16, PerByteIntoTwoUnits) {
    const Output euro = Convert(ConvertPerByte, Western, "\x80", 1, 2);
    EXPECT_EQ(euro.result, 1u);
    EXPECT_EQ(euro.unitCount, 1u);
    EXPECT_EQ(euro.destination, (std::vector<uint16_t>{0x20AC, 0, Untouched}));

    // Room for one unit: the second byte is not converted.
    const Output cut = Convert(ConvertPerByte, Western, "ab", 2, 2);
    EXPECT_EQ(cut.result, 1u);
    EXPECT_EQ(cut.destination, (std::vector<uint16_t>{'a', 0, Untouched}));

    const Output none = Convert(ConvertPerByte, Western, "ab", 2, 1);
    EXPECT_EQ(none.result, 0u);
    EXPECT_EQ(none.destination, (std::vector<uint16_t>{0, Untouched}));
}

// A lone lead byte of Shift-JIS is not a complete character and fails to convert.
TEST(AnsiToUtf16, PerByteWithAByteThatFails) {
    const Output out = Convert(ConvertPerByte, ShiftJis,
                               "A\x82"
                               "B",
                               3, 6);
    if (StopsAtFailedByte) {
        EXPECT_EQ(out.result, 0u);
        EXPECT_EQ(out.destination[0], 0);
    } else {
        EXPECT_EQ(out.result, 3u);
        EXPECT_EQ(out.destination,
                  (std::vector<uint16_t>{'A', Untouched, 'B', 0, Untouched, Untouched, Untouched}));
    }
    EXPECT_EQ(out.unitCount, out.result);
}

TEST(AnsiToUtf16, CountOnly) {
    uint32_t count = 0;
    EXPECT_EQ(AnsiToUtf16(ConvertPerByte, ShiftJis, "\x82\xA0xy", 4, nullptr, 0, &count), 4u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(AnsiToUtf16(0, ShiftJis, "\x82\xA0xy", 4, nullptr, 0, nullptr), 3u);
    uint16_t unused[2] = {Untouched, Untouched};
    EXPECT_EQ(AnsiToUtf16(0, Western, "abc", 3, unused, 0, nullptr), 3u);
    EXPECT_EQ(unused[0], Untouched);  // no capacity: nothing is written
    EXPECT_EQ(
        AnsiToUtf16(ConvertPerByte, Western, "hello", ZeroTerminatedSource, nullptr, 0, nullptr),
        5u);
}

TEST(AnsiToUtf16, WholeTextKeepsItsTerminatorInside) {
    const Output fits = Convert(0, ShiftJis, "a\x82\xA0", ZeroTerminatedSource, 3);
    EXPECT_EQ(fits.result, 2u);
    EXPECT_EQ(fits.destination, (std::vector<uint16_t>{'a', 0x3042, 0, Untouched}));

    // Two units and no room left for the terminator: nothing is converted.
    const Output full = Convert(0, ShiftJis, "a\x82\xA0", 3, 2);
    EXPECT_EQ(full.result, 0u);
    EXPECT_EQ(full.destination[0], 0);
    EXPECT_EQ(full.destination[2], Untouched);

    const Output invalid = Convert(0, ShiftJis, "a\x82", 2, 8);
    EXPECT_EQ(invalid.result, 0u);
    EXPECT_EQ(invalid.destination[0], 0);
}

}  // namespace
