#pragma once

// The progress line of a long run on a terminal: bytes done of the total, rate and time left,
// redrawn in place at most ten times a second, and erased before anything else is printed, so
// that a run that fails never leaves "100%" behind. The caller gives the clock's seconds.

#include <cstdint>
#include <string>

struct ProgressMeter {
    double startSeconds = 0;
    double lastDrawSeconds = -1;  // below zero: not drawn yet
    std::size_t shownWidth = 0;   // characters on the line now
};

// "1.5 KiB", "95.0 MiB": binary units, one decimal from KiB up.
std::string ByteCount(uint64_t bytes);

// " 37%  35.2 MiB of 95.0 MiB  45.6 MiB/s  0:02 left".
std::string ProgressLine(uint64_t done, uint64_t total, double elapsedSeconds);

// What to write to show `done` of `total` at `nowSeconds`: nothing when the last drawing is
// under a tenth of a second old, or for the end itself (done == total: success brings a
// summary instead, failure an erased line).
std::string ProgressRedraw(ProgressMeter* meter, uint64_t done, uint64_t total, double nowSeconds);

// What to write to take the line off the terminal; nothing when none is shown.
std::string ProgressErase(ProgressMeter* meter);

// "qra: 12 files, 5 folders, 95.0 MiB (99614720 bytes) in 1.4 s", and with files kept
// "...; 3 existing files kept".
std::string RunSummary(uint64_t files, uint64_t folders, uint64_t bytes, double seconds,
                       uint64_t kept = 0);
