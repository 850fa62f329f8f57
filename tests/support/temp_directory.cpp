#include "tests/support/temp_directory.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32
const char NativeSeparator = '\\';
#else
const char NativeSeparator = '/';
#endif

namespace {

std::string NewFolder() {
#ifdef _WIN32
    static std::atomic<unsigned> counter{0};
    char base[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, base);
    if (length == 0 || length >= MAX_PATH) throw std::runtime_error("GetTempPathA failed");
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char folder[MAX_PATH];
        std::snprintf(folder, sizeof folder, "%szq%lx_%u", base, GetCurrentProcessId(), counter++);
        if (CreateDirectoryA(folder, nullptr)) return std::string(folder) + "\\";
    }
    throw std::runtime_error("cannot make a temporary folder");
#else
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zqXXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern + "/";
#endif
}

}  // namespace

TempDirectory::TempDirectory() : path_(NewFolder()) {}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    fs::remove_all(fs::path(path_), ignored);
}

std::string TempDirectory::operator/(const std::string& relative) const {
    std::string joined = path_ + relative;
    std::replace(joined.begin() + static_cast<std::ptrdiff_t>(path_.size()), joined.end(), '/',
                 NativeSeparator);
    return joined;
}

void MakeDirectory(const std::string& path) { fs::create_directory(fs::path(path)); }

bool PathExists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::path(path), ignored);
}

std::vector<std::string> ListTree(const std::string& folder) {
    std::vector<std::string> entries;
    const fs::path root(folder);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string relative = entry.path().lexically_relative(root).generic_string();
        if (entry.is_directory()) relative += '/';
        entries.push_back(relative);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string RunningExecutablePath() {
#ifdef _WIN32
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
#else
    return fs::read_symlink("/proc/self/exe").string();
#endif
}
