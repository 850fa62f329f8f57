#include "tests/e2e/running_program.h"

#include "tests/win/support/gui_support.h"

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct DialogSearch {
    DWORD processId;
    const char* caption;  // null: every visible window, collected into `captions` and `dialogs`
    HWND found;
    std::string captions;
    std::vector<HWND> dialogs;
};

BOOL CALLBACK MatchProgramWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<DialogSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    if (search->caption == nullptr) {
        search->captions += "'" + WindowText(window) + "' ";
        if (ClassName(window) == "#32770") search->dialogs.push_back(window);
        return TRUE;
    }
    if (ClassName(window) != "#32770" || WindowText(window) != search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& executable, const std::string& arguments) {
    // The job ends the program when the test process goes, also when its watchdog fires.
    job_ = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    std::string commandLine = "\"" + executable + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    const std::string folder = FolderOf(executable);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(executable.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED, nullptr, folder.empty() ? nullptr : folder.c_str(),
                        &startup, &info)) {
        return;
    }
    AssignProcessToJobObject(job_, info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
}

RunningProgram::~RunningProgram() {
    if (process_ != nullptr) {
        if (!HasEnded()) {
            TerminateProcess(process_, NotRunning);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
    }
    if (job_ != nullptr) CloseHandle(job_);
}

HWND RunningProgram::FindDialog(const char* caption) const {
    if (process_ == nullptr) return nullptr;
    DialogSearch search = {processId_, caption, nullptr, {}, {}};
    EnumWindows(MatchProgramWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND RunningProgram::WaitForDialog(const char* caption, DWORD timeoutMs) const {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindDialog(caption)) != nullptr || HasEnded(); }, timeoutMs);
    return found;
}

std::vector<HWND> RunningProgram::VisibleDialogs() const {
    if (process_ == nullptr) return {};
    DialogSearch search = {processId_, nullptr, nullptr, {}, {}};
    EnumWindows(MatchProgramWindow, reinterpret_cast<LPARAM>(&search));
    return search.dialogs;
}

std::string RunningProgram::VisibleCaptions() const {
    if (process_ == nullptr) return "(not started)";
    DialogSearch search = {processId_, nullptr, nullptr, {}, {}};
    EnumWindows(MatchProgramWindow, reinterpret_cast<LPARAM>(&search));
    return search.captions.empty() ? "(none)" : search.captions;
}

bool RunningProgram::HasEnded() const {
    return process_ == nullptr || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

DWORD RunningProgram::WaitForExit(DWORD timeoutMs) {
    if (process_ == nullptr) return NotRunning;
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process_, NotRunning);
        WaitForSingleObject(process_, 5000);
        return NotRunning;
    }
    DWORD status = NotRunning;
    GetExitCodeProcess(process_, &status);
    return status;
}
