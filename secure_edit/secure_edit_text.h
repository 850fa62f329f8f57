#pragma once

// The typed text of a secure passphrase field, kept masked in a fixed array: slot i holds the
// typed UTF-16 unit XOR mask[i]. A unit is unmasked only for the duration of a fetch or while
// one glyph is drawn, so the plain passphrase never sits in this record between calls.
// Portable: the window layer turns messages into calls on these functions.

#include <cstdint>

constexpr int SecureEditSlots = 256;
// One slot fewer than the array, so the text is always followed by a zero slot.
constexpr int SecureEditMaxUnits = 255;

struct SecureEditText {
    uint16_t text[SecureEditSlots];  // typed unit XOR mask; 0 at and beyond length
    uint16_t mask[SecureEditSlots];  // 0 to 32767
    int32_t length;                  // 0 to SecureEditMaxUnits
};

// Supplies one masking word, 0 to 32767. Injectable so that tests can see every word drawn.
using MaskWordSource = uint16_t (*)();

// The masking words of the program: successive values of the C library generator rand.
uint16_t RandomMaskWord();

// Converts one byte of the input language's code page to a UTF-16 unit; returns 0 when the
// byte does not convert.
using ByteCharacterConverter = uint16_t (*)(uint8_t byte, void* context);

// What one typed character did to the text.
enum class TypedCharacterEffect {
    None,         // Enter, Escape, Backspace on an empty text, or a refused character
    UnitRemoved,  // Backspace removed the last unit
    UnitAdded,    // the character was appended
};

// Draws all 256 mask words anew from source.
void DrawSecureEditMasks(SecureEditText* text, MaskWordSource source);

// Empties the text (every slot 0) and draws all mask words anew.
void ClearSecureEditText(SecureEditText* text, MaskWordSource source);

// True for the units that never enter the text: 0x00 to 0x1F and 0x7F, as the C library
// classifies control characters in the "C" locale. Units of 0x100 and above are accepted.
bool IsRefusedControlUnit(uint16_t unit);

// Handles one WM_CHAR unit. Enter and Escape do nothing; Backspace removes the last unit; any
// other character is refused when the text is full or when it is a control character, and is
// appended otherwise. When convertByte is given, a character of 0x80 to 0xFF is a code-page
// byte and is converted first; a byte that does not convert keeps its own value, so a zero
// unit never enters the text.
TypedCharacterEffect ApplyTypedCharacter(SecureEditText* text, uint16_t ch,
                                         ByteCharacterConverter convertByte, void* context);

// The typed unit at position, unmasked into the returned value. position < length.
uint16_t SecureEditUnitAt(const SecureEditText& text, int32_t position);

// Number of space widths that stand for the unit at position while hiding is on: one to four,
// from that position's mask word, so it stays the same until the next clear.
int32_t HiddenSpaceCount(const SecureEditText& text, int32_t position);

// Number of UTF-8 bytes of the text, terminator not counted. Unmasks the units in place for
// the count and masks them again before returning.
uint32_t CountSecureEditUtf8(SecureEditText* text);

// Writes the text as UTF-8 and a terminating zero byte into buffer. A capacity that does not
// exceed CountSecureEditUtf8 cuts the text before the first character that does not fit whole;
// the zero byte always stays inside the buffer (nothing is written when capacity is 0). Unmasks
// in place for the conversion and masks again before returning.
void FetchSecureEditUtf8(SecureEditText* text, uint8_t* buffer, uint32_t capacity);
