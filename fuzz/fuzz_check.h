#pragma once

// A broken promise ends the fuzz run at once: libFuzzer keeps the input that did it.

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void FuzzFailure(const char* what, const std::string& detail) {
    std::fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// Aborts with `what` unless `condition` holds.
inline void Require(bool condition, const char* what) {
    if (!condition) FuzzFailure(what, "");
}

// The same, with a detail made by detail() (a string) only when it fails.
template <typename Detail>
void Require(bool condition, const char* what, Detail detail) {
    if (!condition) FuzzFailure(what, std::string(detail()));
}
