#include "fuzz/injection_guard.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Tally {
    bool tallied = false;  // the target injects this kind
    unsigned long inputs = 0, asked = 0, fired = 0;
};

constexpr int KindCount = static_cast<int>(InjectedFault::Count);
Tally Tallies[KindCount];

const char* Describe(int kind) {
    return kind == static_cast<int>(InjectedFault::DiskWrite) ? "a write the failing disk refuses"
                                                              : "a cancel answered to an event";
}

// Flags that make libFuzzer run other processes, or judge given inputs only ("=0" turns most
// of them off; -runs=0 runs nothing).
bool RunsNoFuzzingHere(const char* argument) {
    static const char* const flags[] = {
        "-fork",           "-jobs",          "-workers", "-merge", "-set_cover_merge",
        "-minimize_crash", "-cleanse_crash", "-help"};
    const char* equals = std::strchr(argument, '=');
    if (equals == nullptr) return false;
    const std::size_t nameLength = static_cast<std::size_t>(equals - argument);
    const bool off = std::strcmp(equals + 1, "0") == 0;
    if (nameLength == 5 && std::strncmp(argument, "-runs", 5) == 0) return off;
    for (const char* flag : flags) {
        if (std::strlen(flag) == nameLength && std::strncmp(argument, flag, nameLength) == 0) {
            return !off;
        }
    }
    return false;
}

bool IsFolder(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

void CheckTallies() {
    for (const Tally& tally : Tallies) {
        if (!tally.tallied) continue;
        std::fprintf(stderr, "INJECTED: %s, in %lu of %lu inputs (%lu asked for one)\n",
                     Describe(static_cast<int>(&tally - Tallies)), tally.fired, tally.inputs,
                     tally.asked);
    }
    bool failed = false;
    for (const Tally& tally : Tallies) {
        if (!tally.tallied || tally.fired != 0) continue;
        std::fprintf(stderr,
                     "\nFUZZ CHECK FAILED: no input injected %s\n"
                     "%lu inputs, %lu asked for one, none fired: the injection has stopped "
                     "working (or the seed corpus lost the input that makes it fire)\n",
                     Describe(static_cast<int>(&tally - Tallies)), tally.inputs, tally.asked);
        failed = true;
    }
    if (!failed) return;
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);  // not abort(): libFuzzer would report a crash of the last input
}

}  // namespace

void TallyInjection(InjectedFault kind, bool asked, bool fired) {
    Tally& tally = Tallies[static_cast<int>(kind)];
    tally.tallied = true;
    ++tally.inputs;
    if (asked) ++tally.asked;
    if (fired) ++tally.fired;
}

void GuardInjectionsAtExit(int argc, char** argv) {
    bool corpus = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            if (RunsNoFuzzingHere(argv[i])) return;
        } else if (IsFolder(argv[i])) {
            corpus = true;
        }
    }
    if (corpus) std::atexit(CheckTallies);
}
