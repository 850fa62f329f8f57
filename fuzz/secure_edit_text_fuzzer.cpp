// The secure field's text model driven by any sequence of typed characters, Backspace, clear
// and fetch, against a plain model of the same rules. After every step: at most 255 units,
// zero slots after the text, every stored slot the typed unit masked with its own word, and a
// fetch equal to Utf16ToUtf8 of the typed units, also into buffers that are too small.

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "secure_edit/secure_edit_text.h"
#include "secure_edit/utf16_to_utf8.h"

namespace {

// Mask words from a small generator, counted, so a clear can be seen to draw all 256 anew.
uint32_t maskState = 1;
unsigned masksDrawn = 0;
uint16_t CountedMaskWord() {
    maskState = maskState * 1103515245u + 12345u;
    ++masksDrawn;
    return static_cast<uint16_t>((maskState >> 16) & 0x7FFF);
}

// A code page of the test's own: some bytes convert, the others do not.
uint16_t ConvertByte(uint8_t byte, void*) {
    return byte % 3 == 0 ? 0 : static_cast<uint16_t>(0x0400 + byte);
}

bool IsControl(uint16_t unit) { return unit < 0x20 || unit == 0x7F; }

// The rules of the field, on plain units.
void TypeIntoModel(std::vector<uint16_t>* typed, uint16_t ch, bool converting) {
    if (ch == 0x0D || ch == 0x1B) return;
    if (ch == 0x08) {
        if (!typed->empty()) typed->pop_back();
        return;
    }
    if (typed->size() >= SecureEditMaxUnits || IsControl(ch)) return;
    if (converting && ch >= 0x80 && ch <= 0xFF) {
        const uint16_t converted = ConvertByte(static_cast<uint8_t>(ch), nullptr);
        if (converted != 0) ch = converted;
    }
    typed->push_back(ch);
}

void CheckStorage(const SecureEditText& text, const std::vector<uint16_t>& typed) {
    Require(text.length >= 0 && text.length <= SecureEditMaxUnits, "length within 0..255");
    Require(static_cast<std::size_t>(text.length) == typed.size(), "length as typed");
    for (int i = 0; i < SecureEditSlots; ++i) {
        if (i < text.length) {
            Require(text.text[i] == static_cast<uint16_t>(typed[i] ^ text.mask[i]),
                    "slot holds the typed unit masked with its word");
        } else {
            Require(text.text[i] == 0, "slots after the text are zero");
        }
        Require(text.mask[i] <= 0x7FFF, "mask words are 0 to 32767");
    }
}

void CheckFetch(SecureEditText* text, const std::vector<uint16_t>& typed, uint32_t capacity) {
    std::vector<uint16_t> source = typed;
    source.push_back(0);
    uint32_t expectedCount = 0;
    Utf16ToUtf8(source.data(), static_cast<uint32_t>(typed.size()), nullptr, 0, &expectedCount);
    Require(CountSecureEditUtf8(text) == expectedCount, "length of the fetch");

    // The reference: the conversion into capacity - 1 bytes, then the zero byte.
    std::vector<uint8_t> expected(capacity + 1, 0xEE);
    uint32_t written = 0;
    if (capacity > 0) {
        Utf16ToUtf8(source.data(), static_cast<uint32_t>(typed.size()), expected.data(),
                    capacity - 1, &written);
        expected[written] = 0;
    }
    std::vector<uint8_t> actual(capacity + 1, 0xEE);  // one byte more: nothing may land there
    FetchSecureEditUtf8(text, actual.data(), capacity);
    Require(actual == expected, "fetch is Utf16ToUtf8 of the typed units", [&] {
        return "capacity " + std::to_string(capacity) + ", " + std::to_string(typed.size()) +
               " units";
    });
    CheckStorage(*text, typed);  // masked again afterwards
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool converting = (data[0] & 1) != 0;
    maskState = data[0];
    SecureEditText text;
    std::memset(&text, 0, sizeof text);
    DrawSecureEditMasks(&text, CountedMaskWord);
    std::vector<uint16_t> typed;

    // Each step: an operation byte, then for a character its 16-bit unit.
    for (std::size_t at = 1; at < size;) {
        const uint8_t operation = data[at++];
        switch (operation % 8) {
            case 0: {  // clear
                masksDrawn = 0;
                ClearSecureEditText(&text, CountedMaskWord);
                Require(masksDrawn == SecureEditSlots, "a clear draws every mask word anew");
                typed.clear();
                break;
            }
            case 1:  // fetch into a buffer of a size taken from the operation byte
                CheckFetch(&text, typed, operation / 8u * 13u % 800u);
                break;
            case 2:  // Backspace
                ApplyTypedCharacter(&text, 0x08, converting ? ConvertByte : nullptr, nullptr);
                TypeIntoModel(&typed, 0x08, converting);
                break;
            default: {  // a character
                if (at + 2 > size) return 0;
                const uint16_t ch = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
                at += 2;
                ApplyTypedCharacter(&text, ch, converting ? ConvertByte : nullptr, nullptr);
                TypeIntoModel(&typed, ch, converting);
            }
        }
        CheckStorage(text, typed);
    }
    CheckFetch(&text, typed, 800);
    return 0;
}
