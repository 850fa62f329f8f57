#include "core/record_name.h"

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsNoCase(const char* text, std::size_t length, const char* word) {
    if (std::strlen(word) != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (UpperAscii(text[i]) != word[i]) return false;
    }
    return true;
}

// '1'-'9', or the superscript one, two and three of code page 1252, which Windows also takes
// as port numbers.
bool IsPortDigit(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (c >= '1' && c <= '9') || u == 0xB9 || u == 0xB2 || u == 0xB3;
}

// Windows opens a device for these whatever follows the first dot, and ignores trailing dots
// and spaces.
bool IsDeviceName(const char* component, std::size_t length) {
    while (length > 0 && (component[length - 1] == '.' || component[length - 1] == ' ')) {
        --length;
    }
    const void* dot = std::memchr(component, '.', length);
    if (dot != nullptr)
        length = static_cast<std::size_t>(static_cast<const char*>(dot) - component);
    while (length > 0 && component[length - 1] == ' ') --length;

    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (EqualsNoCase(component, length, device)) return true;
    }
    return length == 4 && IsPortDigit(component[3]) &&
           (EqualsNoCase(component, 3, "COM") || EqualsNoCase(component, 3, "LPT"));
}

// "..", and what Windows may read as it or as more levels up: Windows 95, 98 and Me take three
// or more dots for levels above ("..." is the parent's parent), and Windows drops trailing dots
// and spaces. Dots and spaces alone, with two dots or more, are refused.
bool LeadsUp(const char* component, std::size_t length) {
    std::size_t dots = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (component[i] == '.') {
            ++dots;
        } else if (component[i] != ' ') {
            return false;
        }
    }
    return dots >= 2;
}

bool IsSafeComponent(const char* component, std::size_t length) {
    return !LeadsUp(component, length) && !IsDeviceName(component, length);
}

}  // namespace

bool IsSafeRecordName(const char* name) {
    if (IsSeparator(name[0])) return false;
    if (std::strchr(name, ':') != nullptr) return false;
    const char* component = name;
    for (const char* at = name;; ++at) {
        if (*at == '\0' || IsSeparator(*at)) {
            if (!IsSafeComponent(component, static_cast<std::size_t>(at - component))) {
                return false;
            }
            if (*at == '\0') return true;
            component = at + 1;
        }
    }
}
