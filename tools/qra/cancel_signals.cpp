#include "tools/qra/cancel_signals.h"

#include <csignal>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t cancelSignal = 0;

extern "C" void RememberCancel(int signal) { cancelSignal = signal; }

#ifdef _WIN32
const int CancelSignals[] = {SIGINT, SIGTERM};
using SavedAction = void (*)(int);
#else
const int CancelSignals[] = {SIGINT, SIGTERM, SIGHUP};
using SavedAction = struct sigaction;
#endif
constexpr int SignalCount = sizeof CancelSignals / sizeof CancelSignals[0];
SavedAction saved[SignalCount];

}  // namespace

CancelOnSignals::CancelOnSignals() {
    for (int i = 0; i < SignalCount; ++i) {
#ifdef _WIN32
        saved[i] = std::signal(CancelSignals[i], RememberCancel);
        if (saved[i] == SIG_IGN) std::signal(CancelSignals[i], SIG_IGN);
#else
        struct sigaction action = {};
        action.sa_handler = RememberCancel;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;  // the run goes on to its next report, which stops it
        sigaction(CancelSignals[i], nullptr, &saved[i]);
        if (saved[i].sa_handler != SIG_IGN) sigaction(CancelSignals[i], &action, nullptr);
#endif
    }
}

CancelOnSignals::~CancelOnSignals() {
    for (int i = 0; i < SignalCount; ++i) {
#ifdef _WIN32
        std::signal(CancelSignals[i], saved[i]);
#else
        sigaction(CancelSignals[i], &saved[i], nullptr);
#endif
    }
}

int CancelSignal() { return cancelSignal; }

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // where raising does not end the process
}
