#pragma once

// Makes a GUI case fail instead of hang: when the case has not finished in time, the process
// ends with a message and exit status 3.

#include <windows.h>

class Watchdog {
   public:
    Watchdog(DWORD milliseconds, const char* what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

   private:
    HANDLE done_;
    HANDLE thread_;
    DWORD milliseconds_;
    char what_[200];

    static DWORD WINAPI Watch(void* self);
};
