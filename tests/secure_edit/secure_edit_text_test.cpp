#include "secure_edit/secure_edit_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/hex.h"

namespace {

// Mask words 1, 2, 3, ... so that a test knows which word each slot received; never 0, so a
// masked slot never equals its typed unit.
uint16_t nextMaskWord = 1;
uint16_t CountingMaskWord() { return nextMaskWord++; }

SecureEditText FreshText() {
    nextMaskWord = 1;
    SecureEditText text = {};
    ClearSecureEditText(&text, CountingMaskWord);
    return text;
}

TypedCharacterEffect Type(SecureEditText* text, uint16_t ch) {
    return ApplyTypedCharacter(text, ch, nullptr, nullptr);
}

void TypeUnits(SecureEditText* text, const std::vector<uint16_t>& units) {
    for (uint16_t unit : units) ASSERT_EQ(Type(text, unit), TypedCharacterEffect::UnitAdded);
}

std::string Fetched(SecureEditText* text, uint32_t capacity) {
    std::vector<uint8_t> buffer(capacity + 2, 0xEE);
    FetchSecureEditUtf8(text, buffer.data(), capacity);
    return ToHex(buffer);
}

std::vector<uint16_t> PlainUnits(const SecureEditText& text) {
    std::vector<uint16_t> units;
    for (int32_t i = 0; i < text.length; ++i) units.push_back(SecureEditUnitAt(text, i));
    return units;
}

TEST(SecureEditText, AcceptsUnitsUpTo255AndRefusesThe256th) {
    SecureEditText text = FreshText();
    for (int i = 0; i < SecureEditMaxUnits; ++i) {
        ASSERT_EQ(Type(&text, 'a'), TypedCharacterEffect::UnitAdded) << "unit " << i;
    }
    const SecureEditText full = text;
    EXPECT_EQ(Type(&text, 'b'), TypedCharacterEffect::None);
    EXPECT_EQ(std::memcmp(&text, &full, sizeof text), 0);
    EXPECT_EQ(text.length, 255);
    EXPECT_EQ(text.text[255], 0);
    EXPECT_EQ(CountSecureEditUtf8(&text), 255u);
    // Backspace still works on a full text.
    EXPECT_EQ(Type(&text, 0x08), TypedCharacterEffect::UnitRemoved);
    EXPECT_EQ(text.length, 254);
}

// Control characters never enter the text: Tab, Enter, Escape and the clipboard shortcuts
// (Ctrl+C, Ctrl+V, Ctrl+X arrive as 0x03, 0x16, 0x18) among them.
TEST(SecureEditText, RefusesExactlyTheControlCharacters) {
    for (uint32_t ch = 0; ch <= 0xFFFF; ++ch) {
        const bool control = ch < 0x20 || ch == 0x7F;
        EXPECT_EQ(IsRefusedControlUnit(static_cast<uint16_t>(ch)), control) << std::hex << ch;
        if (ch == 0x08) continue;  // Backspace: its own case
        SecureEditText text = FreshText();
        const TypedCharacterEffect effect = Type(&text, static_cast<uint16_t>(ch));
        EXPECT_EQ(effect, control ? TypedCharacterEffect::None : TypedCharacterEffect::UnitAdded)
            << std::hex << ch;
        EXPECT_EQ(text.length, control ? 0 : 1) << std::hex << ch;
    }
}

TEST(SecureEditText, BackspaceOnEmptyTextChangesNothing) {
    SecureEditText text = FreshText();
    const SecureEditText before = text;
    EXPECT_EQ(Type(&text, 0x08), TypedCharacterEffect::None);
    EXPECT_EQ(std::memcmp(&text, &before, sizeof text), 0);
}

TEST(SecureEditText, BackspaceRemovesTheLastUnitAndZeroesItsSlot) {
    SecureEditText text = FreshText();
    TypeUnits(&text, {'a', 'b', 'c'});
    EXPECT_EQ(Type(&text, 0x08), TypedCharacterEffect::UnitRemoved);
    EXPECT_EQ(text.length, 2);
    EXPECT_EQ(text.text[2], 0);
    EXPECT_EQ(PlainUnits(text), (std::vector<uint16_t>{'a', 'b'}));
}

TEST(SecureEditText, TypedUnitsAreNeverStoredInTheClear) {
    SecureEditText text = FreshText();
    const std::vector<uint16_t> typed = {'s', 'e', 'c', 'r', 'e', 't', 0xE9, 0x20AC};
    TypeUnits(&text, typed);
    for (int32_t i = 0; i < text.length; ++i) {
        EXPECT_NE(text.text[i], typed[i]) << "slot " << i;
        EXPECT_EQ(text.text[i], typed[i] ^ text.mask[i]) << "slot " << i;
    }
    // A fetch unmasks in place only for its own duration.
    const SecureEditText before = text;
    EXPECT_EQ(CountSecureEditUtf8(&text), 11u);
    Fetched(&text, 12);
    EXPECT_EQ(std::memcmp(&text, &before, sizeof text), 0);
}

TEST(SecureEditText, ClearZeroesEverySlotAndRedrawsEveryMask) {
    SecureEditText text = FreshText();  // masks 1 to 256
    TypeUnits(&text, {'p', 'a', 's', 's'});
    ClearSecureEditText(&text, CountingMaskWord);  // masks 257 to 512
    EXPECT_EQ(text.length, 0);
    for (int i = 0; i < SecureEditSlots; ++i) {
        EXPECT_EQ(text.text[i], 0) << "slot " << i;
        EXPECT_EQ(text.mask[i], 257 + i) << "mask " << i;
    }
    EXPECT_EQ(Fetched(&text, 1), "00eeee");
}

TEST(SecureEditText, FetchesUtf8WithTerminator) {
    struct Case {
        const char* name;
        std::vector<uint16_t> units;
        uint32_t count;
        const char* fetched;  // buffer of count + 1 bytes, then two untouched guard bytes
    };
    const Case cases[] = {
        {"empty", {}, 0, "00eeee"},
        {"e acute", {0xE9}, 2, "c3a900eeee"},
        {"surrogate pair in two slots", {0xD83D, 0xDE00}, 4, "f49d888000eeee"},
        {"mixed", {'a', 0x20AC}, 4, "61e282ac00eeee"},
    };
    for (const Case& c : cases) {
        SecureEditText text = FreshText();
        TypeUnits(&text, c.units);
        EXPECT_EQ(text.length, static_cast<int32_t>(c.units.size())) << c.name;
        EXPECT_EQ(CountSecureEditUtf8(&text), c.count) << c.name;
        EXPECT_EQ(Fetched(&text, c.count + 1), c.fetched) << c.name;
    }
}

// A buffer smaller than the text keeps whole characters and its terminator inside.
TEST(SecureEditText, FetchIntoASmallBufferStaysInside) {
    struct Case {
        uint32_t capacity;
        const char* fetched;
    };
    const Case cases[] = {
        {0, "eeee"}, {1, "00eeee"}, {2, "6100eeee"}, {3, "6100eeeeee"}, {4, "61c3a900eeee"},
    };
    for (const Case& c : cases) {
        SecureEditText text = FreshText();
        TypeUnits(&text, {'a', 0xE9, 0x20AC});
        EXPECT_EQ(Fetched(&text, c.capacity), c.fetched) << "capacity " << c.capacity;
    }
}

// A lone surrogate ends the fetched text; the terminator follows the bytes written.
TEST(SecureEditText, FetchEndsAtALoneSurrogate) {
    SecureEditText text = FreshText();
    TypeUnits(&text, {'a', 0xD83D, 'b'});
    EXPECT_EQ(CountSecureEditUtf8(&text), 4u);
    EXPECT_EQ(Fetched(&text, 5), "6100eeeeeeeeee");
}

struct ConverterLog {
    std::vector<uint8_t> bytes;
};

// Stands in for the code-page conversion: 0xE9 is Cyrillic short i, 0x82 fails.
uint16_t FakeCodePage(uint8_t byte, void* context) {
    static_cast<ConverterLog*>(context)->bytes.push_back(byte);
    if (byte == 0xE9) return 0x0439;
    if (byte == 0x82) return 0;
    return byte;
}

TEST(SecureEditText, ConvertsCodePageBytesAndKeepsBytesThatFail) {
    SecureEditText text = FreshText();
    ConverterLog log;
    for (uint16_t ch : {uint16_t{0x61}, uint16_t{0xE9}, uint16_t{0x82}, uint16_t{0x0439},
                        uint16_t{0x7F}, uint16_t{0x1B}}) {
        ApplyTypedCharacter(&text, ch, FakeCodePage, &log);
    }
    EXPECT_EQ(PlainUnits(text), (std::vector<uint16_t>{0x61, 0x0439, 0x82, 0x0439}));
    EXPECT_EQ(log.bytes, (std::vector<uint8_t>{0xE9, 0x82}));
}

TEST(SecureEditText, DoesNotConvertWhenTheTextIsFull) {
    SecureEditText text = FreshText();
    for (int i = 0; i < SecureEditMaxUnits; ++i) Type(&text, 'a');
    ConverterLog log;
    EXPECT_EQ(ApplyTypedCharacter(&text, 0xE9, FakeCodePage, &log), TypedCharacterEffect::None);
    EXPECT_TRUE(log.bytes.empty());
}

TEST(SecureEditText, HiddenSpaceCountComesFromTheMaskWord) {
    SecureEditText text = {};
    const uint16_t words[] = {0, 1, 2, 3, 4, 0x7FFF, 0x7FFC};
    const int32_t counts[] = {1, 2, 3, 4, 1, 4, 1};
    for (int i = 0; i < 7; ++i) text.mask[i] = words[i];
    for (int i = 0; i < 7; ++i) EXPECT_EQ(HiddenSpaceCount(text, i), counts[i]) << i;
}

TEST(SecureEditText, RandomMaskWordsStayBelow32768) {
    for (int i = 0; i < 1000; ++i) EXPECT_LE(RandomMaskWord(), 0x7FFF);
}

}  // namespace
