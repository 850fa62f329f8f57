#pragma once

// Ctrl-C, Ctrl-\ (SIGQUIT), SIGTERM and SIGHUP during an extraction cancel it as the Windows
// program's Cancel button does: the run stops at its next report and rolls back (a replaced
// file of the user's goes back in place); the process then ends by the same signal, as the
// shell expects. A call the signal interrupts returns EINTR: the caller that sees it with
// CancelSignal() set stops there; without one it calls again.

#include <string>
#include <vector>

// Catches the signals for as long as it lives; a signal that was ignored when qra started
// (nohup) stays ignored.
class CancelOnSignals {
   public:
    CancelOnSignals();
    ~CancelOnSignals();
    CancelOnSignals(const CancelOnSignals&) = delete;
    CancelOnSignals& operator=(const CancelOnSignals&) = delete;
};

// The signal that asked to cancel, or 0.
int CancelSignal();

// For the whole of qra's run: a write to a closed pipe (SIGPIPE) or past the file size limit
// (SIGXFSZ) fails with EPIPE or EFBIG like any failed write, reported and rolled back, instead
// of ending the process before the rollback.
void IgnoreWriteSignals();

// Ends the process by `signal` with its default action.
[[noreturn]] void EndBySignal(int signal);

// For `qra create`, which writes each file under a temporary name and renames it when whole:
// a signal removes those temporary files (nothing else: an earlier file at the archive's name
// is left as it was), writes `note` to standard error (after taking a progress line off the
// terminal) and ends the process by the signal. For as long as it lives.
class RemoveOnSignals {
   public:
    explicit RemoveOnSignals(const std::vector<std::string>& paths, const char* note = "");
    ~RemoveOnSignals();
    RemoveOnSignals(const RemoveOnSignals&) = delete;
    RemoveOnSignals& operator=(const RemoveOnSignals&) = delete;
};
