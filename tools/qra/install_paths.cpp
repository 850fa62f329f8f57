#include "tools/qra/install_paths.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

std::vector<std::string> DefaultStubCandidates(const std::string& executablePath,
                                               const std::string& fromExecutable,
                                               const std::string& buildTreeStub) {
    std::vector<std::string> candidates;
    if (!executablePath.empty()) {
        const fs::path folder = fs::path(executablePath).parent_path();
        candidates.push_back((folder / fromExecutable / "ZEMqra.exe").lexically_normal().string());
    }
    if (!buildTreeStub.empty()) candidates.push_back(buildTreeStub);
    return candidates;
}

bool FindDefaultStub(const std::vector<std::string>& candidates, std::string* stub,
                     std::string* error) {
    std::string looked;
    for (const std::string& candidate : candidates) {
        std::error_code ignored;
        if (fs::is_regular_file(candidate, ignored)) {
            *stub = candidate;
            return true;
        }
        looked += (looked.empty() ? "" : ", ") + candidate;
    }
    *error = "no Windows program to put in front of the archive (looked for " +
             (looked.empty() ? std::string("nothing") : looked) +
             "): install qra with its package, build it (scripts/build.sh program) or give "
             "--stub EXE";
    return false;
}

std::string OwnExecutablePath() {
#ifdef _WIN32
    char path[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH + 1);
    return length == 0 || length > MAX_PATH ? std::string() : std::string(path, length);
#else
    std::error_code failure;
    const fs::path self = fs::read_symlink("/proc/self/exe", failure);
    return failure ? std::string() : self.string();
#endif
}
