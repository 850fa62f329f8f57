#pragma once

// Helpers for the GUI suites: a watchdog that makes a hanging case fail, and polling waits.

#include <windows.h>

#include <functional>
#include <string>

// Ends the whole test process with exit code 3 and a message naming the case when the case
// is still running after limitMs. One per case; stops watching when destroyed.
class Watchdog {
   public:
    explicit Watchdog(DWORD limitMs);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

   private:
    static DWORD WINAPI Watch(LPVOID self);
    std::string caseName_;
    DWORD limitMs_;
    HANDLE finished_;
    HANDLE thread_;
};

// Polls condition every 5 ms; true as soon as it holds, false when timeoutMs passed first.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000);
