#include "tools/qra/link_guard.h"

#include <cstring>

#include "tools/qra/code_page_file_system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

enum class Level { Missing, Link, Other };

Level Examine(const std::string& systemPath) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Level::Missing;
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Level::Link : Level::Other;
#else
    struct stat status;
    if (lstat(systemPath.c_str(), &status) != 0) return Level::Missing;
    return S_ISLNK(status.st_mode) ? Level::Link : Level::Other;
#endif
}

}  // namespace

std::string SymbolicLinkOnPath(unsigned codePage, const char* codePagePath,
                               std::size_t prefixLength) {
    const std::size_t length = std::strlen(codePagePath);
    for (std::size_t end = prefixLength + 1; end <= length; ++end) {
        if (end < length && codePagePath[end] != '\\' && codePagePath[end] != '/') continue;
        std::string level = SystemPath(codePage, std::string(codePagePath, end).c_str());
#ifndef _WIN32
        for (char& c : level) {
            if (c == '\\') c = '/';
        }
#endif
        const Level found = Examine(level);
        if (found == Level::Link) return level;
        if (found == Level::Missing) break;  // nothing further down exists yet
    }
    return std::string();
}
