/*
 * Limits how long GUI cases may take: a helper thread waits on an event until the destructor
 * signals it or the deadline ends the process, while WaitUntil polls on the calling thread.
 */
#include "tests/win/gui_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

Watchdog::Watchdog(DWORD limitMs) : limitMs_(limitMs) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    caseName_ = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name()
                                : std::string("(outside a test)");
    finished_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

Watchdog::~Watchdog() {
    SetEvent(finished_);
    // Joining before the handles are closed keeps them and the members valid until Watch has
    // returned.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(finished_);
}

DWORD WINAPI Watchdog::Watch(LPVOID self) {
    Watchdog* watchdog = static_cast<Watchdog*>(self);
    if (WaitForSingleObject(watchdog->finished_, watchdog->limitMs_) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "\nwatchdog: %s still running after %lu ms: it hangs\n",
                     watchdog->caseName_.c_str(), static_cast<unsigned long>(watchdog->limitMs_));
        std::fflush(stderr);
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        // Unsigned subtraction stays right when the tick count wraps, and testing the condition
        // first gives even a zero timeout one try.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(5);
    }
    return true;
}
