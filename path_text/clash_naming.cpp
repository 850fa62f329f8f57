#include "path_text/clash_naming.h"

#include <cstring>

namespace {

bool EndsWithDot(const char* path, LeadBytePredicate isLeadByte) {
    const char* last = LastCharacter(path, isLeadByte);
    return last != nullptr && *last == '.';
}

}  // namespace

const char* ExtensionOf(const char* path, LeadBytePredicate isLeadByte) {
    const char* found = nullptr;
    for (const char* p = AfterLastSeparator(path, isLeadByte); *p != '\0';
         p = NextCharacter(p, isLeadByte)) {
        if (*p == '.') found = p + 1;
    }
    return found;
}

ExtensionOutcome KeepExtension(char* path, std::size_t capacity, const char* extension,
                               const CodePageText& text) {
    if (extension[0] == '\0') return ExtensionOutcome::Kept;
    const char* chosen = ExtensionOf(path, text.isLeadByte);
    if (chosen != nullptr && text.sameIgnoringCase(chosen, extension)) {
        return ExtensionOutcome::Kept;
    }
    const std::size_t pathLength = std::strlen(path);
    const std::size_t dotLength = EndsWithDot(path, text.isLeadByte) ? 0 : 1;
    const std::size_t extensionLength = std::strlen(extension);
    if (pathLength >= capacity || capacity - pathLength <= dotLength + extensionLength) {
        return ExtensionOutcome::TooLong;
    }
    char* end = path + pathLength;
    if (dotLength != 0) *end++ = '.';
    std::memcpy(end, extension, extensionLength + 1);
    return ExtensionOutcome::Appended;
}
