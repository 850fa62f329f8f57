#include "tools/qra/install_paths.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/qra/stub_check.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

std::vector<std::string> DefaultStubCandidates(const std::string& executablePath,
                                               const std::string& fromExecutable,
                                               const std::string& buildTreeFromExecutable) {
    std::vector<std::string> candidates;
    if (executablePath.empty()) return candidates;
    const fs::path folder = fs::path(executablePath).parent_path();
    for (const std::string& relative : {fromExecutable, buildTreeFromExecutable}) {
        if (relative.empty()) continue;
        candidates.push_back((folder / relative / "ZEMqra.exe").lexically_normal().string());
    }
    return candidates;
}

std::string BuildTreeStubFolder(const std::string& executablePath) {
    if (executablePath.empty()) return {};
    std::ifstream file(fs::path(executablePath).parent_path() / BuildTreeStubFolderFile);
    std::string folder;
    if (!std::getline(file, folder)) return {};
    if (!folder.empty() && folder.back() == '\r') folder.pop_back();
    return folder;
}

bool FindDefaultStub(const std::vector<std::string>& candidates, std::string* stub,
                     std::string* error) {
    std::string looked;
    for (const std::string& candidate : candidates) {
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(candidate, ignored))) {
            // One that is there but is not the program is a fault to report, not to pass over.
            if (!CheckStubProgram(candidate, error)) return false;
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
