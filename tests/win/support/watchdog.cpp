#include "tests/win/support/watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>

Watchdog::Watchdog(DWORD milliseconds, const char* what)
    : done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      thread_(nullptr),
      milliseconds_(milliseconds) {
    lstrcpynA(what_, what, sizeof what_);
    thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

Watchdog::~Watchdog() {
    SetEvent(done_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(done_);
}

DWORD WINAPI Watchdog::Watch(void* self) {
    auto* watchdog = static_cast<Watchdog*>(self);
    if (WaitForSingleObject(watchdog->done_, watchdog->milliseconds_) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "watchdog: %s did not finish within %lu ms\n", watchdog->what_,
                     static_cast<unsigned long>(watchdog->milliseconds_));
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}

namespace {

constexpr DWORD CaseTimeLimitMs = 60000;

// Arms a watchdog for every test case of the executable.
class WatchdogListener : public testing::EmptyTestEventListener {
   public:
    void OnTestStart(const testing::TestInfo& info) override {
        char what[200];
        std::snprintf(what, sizeof what, "%s.%s", info.test_suite_name(), info.name());
        watchdog_ = new Watchdog(CaseTimeLimitMs, what);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        delete watchdog_;
        watchdog_ = nullptr;
    }

   private:
    Watchdog* watchdog_ = nullptr;
};

const bool listenerInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener);
    return true;
}();

}  // namespace
