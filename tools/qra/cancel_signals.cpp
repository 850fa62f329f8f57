#include "tools/qra/cancel_signals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t cancelSignal = 0;

extern "C" void RememberCancel(int signal) { cancelSignal = signal; }

#ifdef _WIN32
const int CancelSignals[] = {SIGINT, SIGTERM, SIGBREAK};  // SIGBREAK: Ctrl-Break
using SavedAction = void (*)(int);
#else
const int CancelSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
using SavedAction = struct sigaction;
#endif
constexpr int SignalCount = sizeof CancelSignals / sizeof CancelSignals[0];
SavedAction saved[SignalCount];

// The temporary files of RemoveOnSignals, copied where the handler can read them without
// allocating.
constexpr int MostRemoved = 2;
constexpr std::size_t RemovedPathSize = 4096;
char removedPaths[MostRemoved][RemovedPathSize];
volatile std::sig_atomic_t removedCount = 0;

extern "C" void RemoveAndEnd(int signal) {
    for (int i = 0; i < removedCount; ++i) {
#ifdef _WIN32
        std::remove(removedPaths[i]);
#else
        unlink(removedPaths[i]);  // safe in a handler, unlike std::remove
#endif
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Install(void (*handler)(int)) {
    for (int i = 0; i < SignalCount; ++i) {
#ifdef _WIN32
        saved[i] = std::signal(CancelSignals[i], handler);
        if (saved[i] == SIG_IGN) std::signal(CancelSignals[i], SIG_IGN);
#else
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a call that waits (a read of a pipe, a write to a full one) returns
        // EINTR, and the run stops instead of waiting on.
        action.sa_flags = 0;
        sigaction(CancelSignals[i], nullptr, &saved[i]);
        if (saved[i].sa_handler != SIG_IGN) sigaction(CancelSignals[i], &action, nullptr);
#endif
    }
}

void Restore() {
    for (int i = 0; i < SignalCount; ++i) {
#ifdef _WIN32
        std::signal(CancelSignals[i], saved[i]);
#else
        sigaction(CancelSignals[i], &saved[i], nullptr);
#endif
    }
}

}  // namespace

CancelOnSignals::CancelOnSignals() { Install(RememberCancel); }

CancelOnSignals::~CancelOnSignals() { Restore(); }

RemoveOnSignals::RemoveOnSignals(const std::vector<std::string>& paths) {
    removedCount = 0;
    for (const std::string& path : paths) {
        if (removedCount == MostRemoved || path.size() >= RemovedPathSize) continue;
        std::memcpy(removedPaths[removedCount], path.c_str(), path.size() + 1);
        removedCount = removedCount + 1;
    }
    Install(RemoveAndEnd);
}

RemoveOnSignals::~RemoveOnSignals() {
    Restore();
    removedCount = 0;
}

int CancelSignal() { return cancelSignal; }

void IgnoreWriteSignals() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // where raising does not end the process
}
