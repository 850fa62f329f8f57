#include "driver/device_name_target.h"

#include <cstring>

#include "base/path_buffer_size.h"
#include "base/secure_wipe.h"
#include "core/file_system.h"
#include "core/record_name.h"

bool PathNamesDevice(const FileSystem* fileSystem, const char* path) {
    char seen[4 * PathBufferSize];
    const bool device = !fileSystem->nameAsSeen(fileSystem, path, seen, sizeof seen) ||
                        LastComponentNamesDevice(seen);
    SecureWipe(seen, sizeof seen);
    return device;
}

void SuggestUsableName(char* path) {
    char* name = path;
    for (char* p = path; *p != '\0'; p = CharNextA(p)) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    char* end = name;
    while (*end != '\0' && *end != '.' && *end != ' ') end = CharNextA(end);
    const std::size_t length = static_cast<std::size_t>(lstrlenA(path));
    if (length + 1 >= PathBufferSize) return;
    std::memmove(end + 1, end, length - static_cast<std::size_t>(end - path) + 1);
    *end = '_';
}
