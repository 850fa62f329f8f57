#include "secure_edit/utf16_to_utf8.h"

#include "base/status_codes.h"

namespace {

inline bool IsSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

int32_t CountUtf8Bytes(const uint16_t* source, uint32_t sourceUnits, uint32_t* byteCount) {
    uint32_t count = 0;
    uint32_t examined = 0;
    while (source != nullptr && examined < sourceUnits && source[examined] != 0) {
        const uint32_t unit = source[examined];
        if (unit < 0x80) {
            count += 1;
        } else if (unit < 0x800 || IsSurrogate(unit)) {
            count += 2;
        } else {
            count += 3;
        }
        ++examined;
    }
    if (byteCount != nullptr) *byteCount = count;
    return static_cast<int32_t>(examined);
}

}  // namespace

int32_t Utf16ToUtf8(const uint16_t* source, uint32_t sourceUnits, uint8_t* destination,
                    uint32_t destinationSize, uint32_t* byteCount) {
    if (destination == nullptr) return CountUtf8Bytes(source, sourceUnits, byteCount);

    uint32_t written = 0;
    uint32_t i = 0;
    int32_t result = StatusOk;
    bool ended = source == nullptr || source[0] == 0;
    while (!ended) {
        if (i >= sourceUnits) break;
        if (written >= destinationSize) {
            if (byteCount != nullptr) *byteCount = written;
            return ErrorBufferTooSmall;
        }
        const uint32_t c = source[i];
        uint8_t bytes[4];
        uint32_t size;
        if (c < 0x80) {
            bytes[0] = static_cast<uint8_t>(c);
            size = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
            bytes[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            size = 2;
        } else if (IsSurrogate(c)) {
            ++i;
            if (i >= sourceUnits) break;
            const uint32_t d = source[i];
            if (!IsSurrogate(d)) break;
            const uint32_t v = c * 1024 + d + 0x100000;
            bytes[0] = static_cast<uint8_t>(0xF0 | ((v >> 18) & 0x07));
            bytes[1] = static_cast<uint8_t>(0x80 | ((v >> 12) & 0x3F));
            bytes[2] = static_cast<uint8_t>(0x80 | ((v >> 6) & 0x3F));
            bytes[3] = static_cast<uint8_t>(0x80 | (v & 0x3F));
            size = 4;
        } else {
            bytes[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
            bytes[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            size = 3;
        }
        ++i;
        if (written + size > destinationSize) break;
        for (uint32_t k = 0; k < size; ++k) destination[written + k] = bytes[k];
        written += size;
        ended = i < sourceUnits && source[i] == 0;  // never read past the units given
    }
    if (written < destinationSize) {
        destination[written] = 0;
    } else {
        result = ErrorBufferTooSmall;
    }
    if (byteCount != nullptr) *byteCount = written;
    return result;
}
