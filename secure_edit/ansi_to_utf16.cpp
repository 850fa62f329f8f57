#include "secure_edit/ansi_to_utf16.h"

#include <windows.h>

#include <cstring>

#include "secure_edit/unicode_layer.h"

#ifndef ZEMQRA_STOP_AT_FAILED_BYTE
#define ZEMQRA_STOP_AT_FAILED_BYTE 0
#endif

namespace {

constexpr bool StopAtFailedByte = ZEMQRA_STOP_AT_FAILED_BYTE != 0;

struct Conversion {
    MultiByteToWideCharEntry convert;
    UINT codePage;
    const char* source;
    uint32_t sourceBytes;
    uint16_t* destination;
    uint32_t destinationUnits;
};

uint32_t Smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

uint32_t CountUnits(const Conversion& c) {
    const int units = c.convert(c.codePage, MB_ERR_INVALID_CHARS, c.source,
                                static_cast<int>(c.sourceBytes), nullptr, 0);
    return units > 0 ? static_cast<uint32_t>(units) : 0;
}

uint32_t ConvertEachByte(const Conversion& c) {
    const uint32_t n = Smaller(c.destinationUnits - 1, c.sourceBytes);
    for (uint32_t i = 0; i < n; ++i) {
        const int converted = c.convert(c.codePage, MB_ERR_INVALID_CHARS, c.source + i, 1,
                                        reinterpret_cast<LPWSTR>(c.destination + i), 1);
        if (converted == 0 && StopAtFailedByte) return 0;
    }
    return n;
}

// The last unit is kept for the terminator.
uint32_t ConvertWhole(const Conversion& c) {
    const uint32_t room = c.destinationUnits - 1;
    if (room == 0) return 0;  // a capacity of 0 would ask for a count instead
    const int units =
        c.convert(c.codePage, MB_ERR_INVALID_CHARS, c.source, static_cast<int>(c.sourceBytes),
                  reinterpret_cast<LPWSTR>(c.destination), static_cast<int>(room));
    return units > 0 ? static_cast<uint32_t>(units) : 0;
}

uint32_t WidenEachByte(const Conversion& c) {
    const uint32_t n = Smaller(c.destinationUnits - 1, c.sourceBytes);
    for (uint32_t i = 0; i < n; ++i) c.destination[i] = static_cast<uint8_t>(c.source[i]);
    return n;
}

}  // namespace

uint32_t AnsiToUtf16(uint32_t flags, uint32_t codePage, const char* source, uint32_t sourceBytes,
                     uint16_t* destination, uint32_t destinationUnits, uint32_t* unitCount) {
    if (!IsUnicodeLayerLoaded()) LoadUnicodeLayer();
    const bool countOnly = destination == nullptr || destinationUnits == 0;
    if (sourceBytes == ZeroTerminatedSource)
        sourceBytes = static_cast<uint32_t>(std::strlen(source));
    const bool perByte = (flags & ConvertPerByte) != 0;
    const Conversion c = {UnicodeLayerMultiByteToWideChar(),
                          codePage,
                          source,
                          sourceBytes,
                          destination,
                          destinationUnits};

    uint32_t result = 0;
    if (c.convert == nullptr) {
        result = countOnly ? sourceBytes : WidenEachByte(c);
    } else if (countOnly) {
        result = perByte ? sourceBytes : CountUnits(c);
    } else {
        result = perByte ? ConvertEachByte(c) : ConvertWhole(c);
    }
    if (!countOnly) destination[result] = 0;
    if (unitCount != nullptr) *unitCount = result;
    return result;
}
