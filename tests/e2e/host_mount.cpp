#include "tests/e2e/host_mount.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "tests/e2e/disk_tree.h"
#include "tests/win/support/gui_support.h"

namespace {

constexpr DWORD HostCommandTimeoutMs = 10000;

struct HostResult {
    int status = -1;  // -1: not started, or not ended in time
    std::string output;
};

// Runs `/bin/sh -c script` on the machine Wine runs on. Wine starts a program named by its
// Linux path, but hands back no process to wait for: the script leaves its status in a file.
// The script is passed inside double quotes, so it must hold neither '"' nor '\'.
HostResult RunHostShell(const std::string& script) {
    HostResult result;
    if (script.find_first_of("\"\\") != std::string::npos) return result;
    static unsigned serial = 0;
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string stem = WithBackslash(temp) + "zemqra-host-" +
                             std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    const std::string hostStem = HostPathOf(stem);
    if (hostStem.empty()) return result;
    const std::string output = "'" + hostStem + ".out'";
    const std::string part = "'" + hostStem + ".part'";
    std::string commandLine = "/bin/sh -c \"{ " + script + "; } >" + output + " 2>&1; echo $? >" +
                              part + " && mv " + part + " '" + hostStem + ".status'\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA("/bin/sh", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        return result;
    }
    // For a Unix program Wine gives no process handle and a thread value that is not a handle
    // of ours: closing it would close one of this process's own.
    if (info.hProcess != nullptr) {
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    const std::string statusFile = stem + ".status";
    if (WaitUntil([&] { return Exists(statusFile); }, HostCommandTimeoutMs)) {
        result.status = std::atoi(ReadText(statusFile).c_str());
    }
    result.output = ReadText(stem + ".out");
    while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    DeleteFileA(statusFile.c_str());
    DeleteFileA((stem + ".out").c_str());
    return result;
}

bool FreeBytesOf(const std::string& folder, uint64_t* freeBytes) {
    ULARGE_INTEGER available = {};
    if (!GetDiskFreeSpaceExA(WithBackslash(folder).c_str(), &available, nullptr, nullptr)) {
        return false;
    }
    *freeBytes = available.QuadPart;
    return true;
}

}  // namespace

int RunOnHost(const std::string& script) { return RunHostShell(script).status; }

// wine_get_unix_file_name is Wine's own; absent on Windows.
std::string HostPathOf(const std::string& windowsPath) {
    using UnixNameFunction = char*(CDECL*)(const WCHAR*);
    const auto unixName = reinterpret_cast<UnixNameFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return {};
    WCHAR wide[MAX_PATH] = {};
    if (MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH) == 0) return {};
    char* name = unixName(wide);
    if (name == nullptr) return {};
    std::string path = name;
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

HostMount::HostMount(const std::string& folder, const std::string& options)
    : hostFolder_(HostPathOf(folder)) {
    if (hostFolder_.empty()) {
        whyNot_ = "a tmpfs needs Wine on Linux";
        return;
    }
    if (hostFolder_.find('\'') != std::string::npos) {
        whyNot_ = "the folder's Linux path holds a quote: " + hostFolder_;
        hostFolder_.clear();
        return;
    }
    const HostResult root = RunHostShell("[ $(id -u) -eq 0 ]");
    if (root.status != 0) {
        whyNot_ = root.status < 0 ? "Wine cannot start /bin/sh" : "mounting a tmpfs needs root";
        hostFolder_.clear();
        return;
    }
    const HostResult mounted =
        RunHostShell("mount -t tmpfs -o " + options + " tmpfs '" + hostFolder_ + "'");
    if (mounted.status != 0) {
        whyNot_ = "mounting a tmpfs failed: " + mounted.output;
        hostFolder_.clear();
    }
}

HostMount::~HostMount() {
    if (!hostFolder_.empty()) RunHostShell("umount -l '" + hostFolder_ + "'");
}

bool FillDiskLeaving(const std::string& folder, const std::string& filler, uint64_t freeBytes) {
    uint64_t available = 0;
    if (!FreeBytesOf(folder, &available) || available < freeBytes) return false;
    if (available > freeBytes) {
        WriteBytes(filler,
                   std::vector<uint8_t>(static_cast<std::size_t>(available - freeBytes), 0xF1));
    }
    return FreeBytesOf(folder, &available) && available == freeBytes;
}
