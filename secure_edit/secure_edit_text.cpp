#include "secure_edit/secure_edit_text.h"

#include <array>
#include <cstdlib>

#include "secure_edit/utf16_to_utf8.h"

namespace {

constexpr uint16_t EnterCharacter = 0x0D;
constexpr uint16_t EscapeCharacter = 0x1B;
constexpr uint16_t BackspaceCharacter = 0x08;

// The "C" locale's control characters, one entry per unit below 0x100.
constexpr std::array<bool, 256> MakeControlCharacterTable() {
    std::array<bool, 256> table = {};
    for (int unit = 0; unit < 0x20; ++unit) table[unit] = true;
    table[0x7F] = true;
    return table;
}

constexpr std::array<bool, 256> ControlCharacterTable = MakeControlCharacterTable();

void ToggleMasks(SecureEditText* text) {
    for (int32_t i = 0; i < text->length; ++i) text->text[i] ^= text->mask[i];
}

}  // namespace

uint16_t RandomMaskWord() { return static_cast<uint16_t>(std::rand() & 0x7FFF); }

void DrawSecureEditMasks(SecureEditText* text, MaskWordSource source) {
    for (uint16_t& word : text->mask) word = source();
}

void ClearSecureEditText(SecureEditText* text, MaskWordSource source) {
    text->length = 0;
    for (uint16_t& slot : text->text) slot = 0;
    DrawSecureEditMasks(text, source);
}

bool IsRefusedControlUnit(uint16_t unit) { return unit < 0x100 && ControlCharacterTable[unit]; }

TypedCharacterEffect ApplyTypedCharacter(SecureEditText* text, uint16_t ch,
                                         ByteCharacterConverter convertByte, void* context) {
    if (ch == EnterCharacter || ch == EscapeCharacter) return TypedCharacterEffect::None;
    if (ch == BackspaceCharacter) {
        if (text->length == 0) return TypedCharacterEffect::None;
        text->length -= 1;
        text->text[text->length] = 0;
        return TypedCharacterEffect::UnitRemoved;
    }
    if (text->length >= SecureEditMaxUnits) return TypedCharacterEffect::None;
    if (IsRefusedControlUnit(ch)) return TypedCharacterEffect::None;
    if (convertByte != nullptr && ch >= 0x80 && ch <= 0xFF) {
        const uint16_t converted = convertByte(static_cast<uint8_t>(ch), context);
        if (converted != 0) ch = converted;
    }
    text->text[text->length] = static_cast<uint16_t>(ch ^ text->mask[text->length]);
    text->length += 1;
    return TypedCharacterEffect::UnitAdded;
}

uint16_t SecureEditUnitAt(const SecureEditText& text, int32_t position) {
    return static_cast<uint16_t>(text.text[position] ^ text.mask[position]);
}

int32_t HiddenSpaceCount(const SecureEditText& text, int32_t position) {
    return (text.mask[position] & 3) + 1;
}

uint32_t CountSecureEditUtf8(SecureEditText* text) {
    ToggleMasks(text);
    uint32_t byteCount = 0;
    Utf16ToUtf8(text->text, static_cast<uint32_t>(text->length), nullptr, 0, &byteCount);
    ToggleMasks(text);
    return byteCount;
}

void FetchSecureEditUtf8(SecureEditText* text, uint8_t* buffer, uint32_t capacity) {
    if (capacity == 0) return;
    ToggleMasks(text);
    // One byte is kept back for the terminator, so a text cut by a small capacity still ends
    // inside the buffer; a capacity above the byte count converts the whole text.
    uint32_t byteCount = 0;
    Utf16ToUtf8(text->text, static_cast<uint32_t>(text->length), buffer, capacity - 1, &byteCount);
    ToggleMasks(text);
    buffer[byteCount] = 0;
}
