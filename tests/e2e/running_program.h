#pragma once

// One run of a program under test, driven from outside as a user would: started in a job so
// that it dies with the test, its windows found by caption, its end awaited with a time limit.

#include <windows.h>

#include <string>
#include <vector>

constexpr DWORD WindowTimeoutMs = 25000;  // generous: a loaded machine starts Wine slowly
constexpr DWORD ExitTimeoutMs = 30000;
constexpr DWORD NotRunning = 0xFFFFFFFF;  // WaitForExit: not started, or killed at the limit

class RunningProgram {
   public:
    // Starts executable as a double-click would: its own folder as working folder, and no
    // arguments unless given (a command line's words after the program's name).
    explicit RunningProgram(const std::string& executable, const std::string& arguments = {});
    // A program still running is killed.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return process_ != nullptr; }
    HANDLE process() const { return process_; }

    // A visible top-level dialog of the program with exactly this caption, or null.
    HWND FindDialog(const char* caption) const;
    // The same, waiting up to timeoutMs (null after it, or once the program has ended).
    HWND WaitForDialog(const char* caption, DWORD timeoutMs = WindowTimeoutMs) const;
    // Every visible top-level dialog of the program (message boxes too), in no set order.
    std::vector<HWND> VisibleDialogs() const;
    // Captions of the program's visible top-level windows, for failure messages.
    std::string VisibleCaptions() const;

    // The exit status; NotRunning when the program was not started or had to be killed
    // because it did not end within timeoutMs.
    DWORD WaitForExit(DWORD timeoutMs = ExitTimeoutMs);
    bool HasEnded() const;

   private:
    HANDLE job_ = nullptr;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
};
