#pragma once

// UTF-16 code units to the UTF-8 bytes that are hashed as the passphrase. Units below 0xD800
// and from 0xE000 on are encoded as standard UTF-8; two consecutive surrogate units, in either
// order, form one four-byte sequence from v = c * 1024 + d + 0x100000, which is NOT the
// standard encoding of the character (U+1F600 gives F4 9D 88 80). Stored archives rely on it.

#include <cstdint>

// With a destination: converts at most sourceUnits units (stopping at a zero unit) and stores a
// terminating zero byte. Returns 0, or ErrorBufferTooSmall when no room was left for the
// terminator (then none is stored). A character that does not fit whole, or a surrogate unit
// not followed by another, ends the text before it. *byteCount receives the bytes written.
// Without a destination (length-only): counts the bytes of the text, 2 per surrogate unit,
// stores the count in *byteCount and returns the number of units examined.
int32_t Utf16ToUtf8(const uint16_t* source, uint32_t sourceUnits, uint8_t* destination,
                    uint32_t destinationSize, uint32_t* byteCount);
