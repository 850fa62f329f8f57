#include "tests/support/same_text_ignoring_ascii_case.h"

#include <cstring>

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameTextIgnoringAsciiCase(const char* a, const char* b, LeadBytePredicate isLeadByte) {
    while (*a != '\0' && *b != '\0') {
        const char* nextA = NextCharacter(a, isLeadByte);
        const char* nextB = NextCharacter(b, isLeadByte);
        if (nextA - a != nextB - b) return false;
        if (nextA - a == 1) {
            if (LowerAscii(*a) != LowerAscii(*b)) return false;
        } else if (std::memcmp(a, b, 2) != 0) {
            return false;
        }
        a = nextA;
        b = nextB;
    }
    return *a == *b;
}
