// Utf16ToUtf8 against a reference written here from the rule, over every mode: a destination of
// any size (allocated to the byte, so a write past it is caught), the length-only mode, no
// source, no byteCount, sourceUnits below, at or beyond the units (then a zero unit ends them).

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/status_codes.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_inputs.h"
#include "secure_edit/utf16_to_utf8.h"

namespace {

// One step of the text: the bytes of a character, or the end of the text at a surrogate that
// has no second one.
struct Piece {
    std::vector<uint8_t> bytes;
    bool endsText = false;
};

bool IsSurrogateUnit(uint32_t unit) { return (unit & 0xF800) == 0xD800; }

// The text is the units before the first zero unit, at most `limit` of them.
std::size_t TextLength(const uint16_t* units, uint32_t limit) {
    std::size_t length = 0;
    while (length < limit && units[length] != 0) ++length;
    return length;
}

std::vector<Piece> Pieces(const uint16_t* units, std::size_t length) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < length; ++i) {
        const uint32_t c = units[i];
        Piece piece;
        if (c <= 0x7F) {
            piece.bytes = {static_cast<uint8_t>(c)};
        } else if (c <= 0x7FF) {
            piece.bytes = {static_cast<uint8_t>(0xC0 + c / 64),
                           static_cast<uint8_t>(0x80 + c % 64)};
        } else if (!IsSurrogateUnit(c)) {
            piece.bytes = {static_cast<uint8_t>(0xE0 + c / 4096),
                           static_cast<uint8_t>(0x80 + c / 64 % 64),
                           static_cast<uint8_t>(0x80 + c % 64)};
        } else if (i + 1 < length && IsSurrogateUnit(units[i + 1])) {
            // Either order; the value is not the character's code point (stored archives rely
            // on this form).
            const uint32_t v = (c * 1024 + units[i + 1] + 0x100000) & 0x1FFFFF;
            piece.bytes = {
                static_cast<uint8_t>(0xF0 + (v >> 18)), static_cast<uint8_t>(0x80 + (v >> 12) % 64),
                static_cast<uint8_t>(0x80 + (v >> 6) % 64), static_cast<uint8_t>(0x80 + v % 64)};
            ++i;
        } else {
            piece.endsText = true;
        }
        pieces.push_back(piece);
        if (piece.endsText) break;
    }
    return pieces;
}

struct Result {
    int32_t returned;
    uint32_t byteCount;
    std::vector<uint8_t> bytes;  // what the destination holds afterwards, terminator included
};

Result Reference(const std::vector<Piece>& pieces, uint32_t destinationSize) {
    Result result{StatusOk, 0, {}};
    for (const Piece& piece : pieces) {
        // Room for at least one more byte is asked for before each step, even the last.
        if (result.bytes.size() >= destinationSize) {
            result.returned = ErrorBufferTooSmall;
            result.byteCount = static_cast<uint32_t>(result.bytes.size());
            return result;
        }
        if (piece.endsText || result.bytes.size() + piece.bytes.size() > destinationSize) break;
        result.bytes.insert(result.bytes.end(), piece.bytes.begin(), piece.bytes.end());
    }
    result.byteCount = static_cast<uint32_t>(result.bytes.size());
    if (result.bytes.size() < destinationSize) {
        result.bytes.push_back(0);
    } else {
        result.returned = ErrorBufferTooSmall;
    }
    return result;
}

uint32_t ReferenceLength(const uint16_t* units, std::size_t length) {
    uint32_t count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const uint32_t c = units[i];
        count += c <= 0x7F ? 1 : (c <= 0x7FF || IsSurrogateUnit(c)) ? 2 : 3;
    }
    return count;
}

constexpr uint8_t Untouched = 0xA5;
constexpr uint32_t CountUntouched = 0xDEADBEEF;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const ConversionSettings settings = DecodeConversionSettings(data, size);
    const std::size_t unitBytes = size - std::min(size, ConversionSettingsSize);
    std::size_t unitCount = unitBytes / 2;
    // Exactly as many units as given (plus the zero unit when asked), so a read past them is
    // caught.
    const std::size_t stored = unitCount + (settings.zeroTerminated ? 1 : 0);
    std::unique_ptr<uint16_t[]> units(new uint16_t[stored == 0 ? 1 : stored]);
    for (std::size_t i = 0; i < unitCount; ++i) {
        const uint8_t* pair = data + ConversionSettingsSize + 2 * i;
        units[i] = static_cast<uint16_t>(pair[0] | pair[1] << 8);
    }
    uint32_t sourceUnits = settings.sourceUnits;
    if (settings.zeroTerminated) {
        units[unitCount] = 0;
    } else {
        sourceUnits = static_cast<uint32_t>(sourceUnits % (unitCount + 1));
        if (stored == 0) sourceUnits = 0;
    }
    const uint16_t* source = settings.noSource ? nullptr : units.get();
    const std::size_t length = source == nullptr ? 0 : TextLength(source, sourceUnits);

    uint32_t byteCount = CountUntouched;
    uint32_t* countOut = settings.noByteCount ? nullptr : &byteCount;
    if (settings.lengthOnly) {
        const int32_t examined =
            Utf16ToUtf8(source, sourceUnits, nullptr, settings.destinationSize, countOut);
        Require(examined == static_cast<int32_t>(length), "another number of units examined");
        if (countOut != nullptr) {
            Require(byteCount == ReferenceLength(source, length), "another length");
        }
        return 0;
    }

    const uint32_t destinationSize = settings.destinationSize;
    std::unique_ptr<uint8_t[]> destination(new uint8_t[destinationSize == 0 ? 1 : destinationSize]);
    std::memset(destination.get(), Untouched, destinationSize == 0 ? 1 : destinationSize);
    const int32_t returned =
        Utf16ToUtf8(source, sourceUnits, destination.get(), destinationSize, countOut);
    const Result expected = Reference(Pieces(source, length), destinationSize);
    Require(returned == expected.returned, "another result", [&] {
        return std::to_string(returned) + " instead of " + std::to_string(expected.returned);
    });
    if (countOut != nullptr) {
        Require(byteCount == expected.byteCount, "another byte count", [&] {
            return std::to_string(byteCount) + " instead of " + std::to_string(expected.byteCount);
        });
    }
    Require(std::equal(expected.bytes.begin(), expected.bytes.end(), destination.get()),
            "other bytes");
    Require(std::all_of(
                destination.get() + expected.bytes.size(),
                destination.get() + std::max<std::size_t>(destinationSize, expected.bytes.size()),
                [](uint8_t b) { return b == Untouched; }),
            "a byte written after the text");

    // With room to spare and no surrogate left alone, the length-only mode counts what the
    // conversion wrote.
    if (source != nullptr && expected.returned == StatusOk) {
        uint32_t counted = 0;
        Utf16ToUtf8(source, sourceUnits, nullptr, 0, &counted);
        const std::vector<Piece> pieces = Pieces(source, length);
        const bool whole = pieces.empty() || !pieces.back().endsText;
        if (whole && counted < destinationSize) {
            Require(counted == expected.byteCount, "the length-only count differs from the text");
        }
    }
    return 0;
}
