#include "path_text/output_folder_text.h"

#include <cstring>

bool FolderOfPath(const char* path, char* folder, std::size_t capacity,
                  LeadBytePredicate isLeadByte) {
    if (capacity == 0) return false;
    folder[0] = '\0';
    const char* backslash = LastBackslash(path, isLeadByte);
    if (backslash == nullptr) return false;
    const std::size_t length = static_cast<std::size_t>(backslash + 1 - path);
    if (length >= capacity) return false;
    std::memcpy(folder, path, length);
    folder[length] = '\0';
    return true;
}

bool EndWithBackslash(char* folder, std::size_t capacity, LeadBytePredicate isLeadByte) {
    const char* last = LastCharacter(folder, isLeadByte);
    if (last == nullptr || (*last == '\\' && last[1] == '\0')) return true;
    // A lead byte without its trail would take the backslash as its trail.
    if (last[1] == '\0' && isLeadByte(static_cast<unsigned char>(*last))) return false;
    const std::size_t length = std::strlen(folder);
    if (length >= capacity || capacity - length < 2) return false;
    folder[length] = '\\';
    folder[length + 1] = '\0';
    return true;
}
