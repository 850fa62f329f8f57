#include "path_text/code_page_walk.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool NoLeadBytes(unsigned char) { return false; }

const char* NextCharacter(const char* text, LeadBytePredicate isLeadByte) {
    if (*text == '\0') return text;
    if (isLeadByte(static_cast<unsigned char>(*text)) && text[1] != '\0') return text + 2;
    return text + 1;
}

const char* LastCharacter(const char* text, LeadBytePredicate isLeadByte) {
    const char* last = nullptr;
    for (const char* p = text; *p != '\0'; p = NextCharacter(p, isLeadByte)) last = p;
    return last;
}

const char* LastBackslash(const char* text, LeadBytePredicate isLeadByte) {
    const char* found = nullptr;
    for (const char* p = text; *p != '\0'; p = NextCharacter(p, isLeadByte)) {
        if (*p == '\\') found = p;
    }
    return found;
}

const char* AfterLastSeparator(const char* path, LeadBytePredicate isLeadByte) {
    const char* after = path;
    for (const char* p = path; *p != '\0'; p = NextCharacter(p, isLeadByte)) {
        if (IsSeparator(*p)) after = p + 1;
    }
    return after;
}

void DropCutCharacter(char* text, LeadBytePredicate isLeadByte) {
    char* last = const_cast<char*>(LastCharacter(text, isLeadByte));
    if (last != nullptr && last[1] == '\0' && isLeadByte(static_cast<unsigned char>(*last))) {
        *last = '\0';
    }
}
