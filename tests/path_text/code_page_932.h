#pragma once

// The lead bytes of code page 932 (Shift JIS), whose trail bytes include 0x5C '\': the code
// page where a walk byte by byte goes wrong.

inline bool IsLeadByte932(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// "ソ" and "能" in code page 932: both end with the byte of '\'.
#define SO_932 "\x83\x5C"
#define NOU_932 "\x94\x5C"
