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

// How many bytes of `text` (length bytes) a port digit takes: '0'-'9', or the superscript one,
// two and three (U+00B9, U+00B2, U+00B3 in UTF-8), which Windows also takes as port numbers.
// 0 when it is none.
std::size_t PortDigitLength(const char* text, std::size_t length) {
    if (length >= 1 && text[0] >= '0' && text[0] <= '9') return 1;
    if (length < 2 || static_cast<unsigned char>(text[0]) != 0xC2) return 0;
    const unsigned char second = static_cast<unsigned char>(text[1]);
    return second == 0xB9 || second == 0xB2 || second == 0xB3 ? 2 : 0;
}

// Windows opens a device for these whatever follows the first dot, and ignores trailing dots
// and spaces.
bool IsDeviceComponent(const char* component, std::size_t length) {
    while (length > 0 && (component[length - 1] == '.' || component[length - 1] == ' ')) {
        --length;
    }
    const void* dot = std::memchr(component, '.', length);
    if (dot != nullptr)
        length = static_cast<std::size_t>(static_cast<const char*>(dot) - component);
    while (length > 0 && component[length - 1] == ' ') --length;

    // CLOCK$ is a device on Windows 95, 98 and Me.
    static const char* const kDevices[] = {"CON",    "PRN",    "AUX",    "NUL",
                                           "CLOCK$", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (EqualsNoCase(component, length, device)) return true;
    }
    return length > 3 && PortDigitLength(component + 3, length - 3) == length - 3 &&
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

// Calls visit(component, length, isLast) for each component; stops at the first true answer and
// returns it.
template <typename Visit>
bool AnyComponent(const char* name, Visit visit) {
    const char* component = name;
    for (const char* at = name;; ++at) {
        if (*at == '\0' || IsSeparator(*at)) {
            if (visit(component, static_cast<std::size_t>(at - component), *at == '\0')) {
                return true;
            }
            if (*at == '\0') return false;
            component = at + 1;
        }
    }
}

}  // namespace

bool LeavesOutputDirectory(const char* name) {
    if (IsSeparator(name[0])) return true;
    if (std::strchr(name, ':') != nullptr) return true;
    return AnyComponent(name, [](const char* component, std::size_t length, bool) {
        return LeadsUp(component, length);
    });
}

bool FolderNamesDevice(const char* name) {
    return AnyComponent(name, [](const char* component, std::size_t length, bool isLast) {
        return !isLast && IsDeviceComponent(component, length);
    });
}

bool LastComponentNamesDevice(const char* name) {
    return AnyComponent(name, [](const char* component, std::size_t length, bool isLast) {
        return isLast && IsDeviceComponent(component, length);
    });
}

bool IsSafeRecordName(const char* name) {
    return !LeavesOutputDirectory(name) && !FolderNamesDevice(name) &&
           !LastComponentNamesDevice(name);
}

bool DropLeadingSeparators(char* name) {
    std::size_t lead = 0;
    while (IsSeparator(name[lead])) ++lead;
    if (lead == 0 || name[lead] == '\0') return false;
    std::memmove(name, name + lead, std::strlen(name + lead) + 1);
    return true;
}
