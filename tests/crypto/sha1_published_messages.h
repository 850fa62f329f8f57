#pragma once

// The messages of FIPS 180-1 with their SHA-1 digests, for every suite that checks a SHA-1
// path against them.

#include <string>
#include <vector>

struct Sha1PublishedMessage {
    std::string message;
    const char* digest;  // lower-case hex
};

inline std::vector<Sha1PublishedMessage> Sha1PublishedMessages() {
    return {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
}
