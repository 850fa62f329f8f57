// The canary of the shipped program trips under Wine: a write past a local buffer ends the
// process in abort() (exit status 3) instead of returning into whatever was written.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr DWORD AbortStatus = 3;  // msvcrt's abort()
constexpr DWORD ProbeTimeoutMs = 30000;

std::string ProbePath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1) + "stack_guard_probe.exe";
}

// Runs the probe with `argument` and returns its exit status; 0xFFFFFFFF when it could not
// be run or did not end in time.
DWORD RunProbe(const std::string& argument) {
    std::string commandLine = "\"" + ProbePath() + "\" " + argument;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 0xFFFFFFFF;
    }
    DWORD status = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, ProbeTimeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &status);
    } else {
        TerminateProcess(process.hProcess, 0xFFFFFFFF);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

TEST(StackGuard, WriteWithinTheBufferRunsOn) { EXPECT_EQ(RunProbe("fits"), 0u); }

TEST(StackGuard, WritePastTheBufferEndsTheProcess) { EXPECT_EQ(RunProbe(""), AbortStatus); }

}  // namespace
