// Writes past a 16-byte local buffer, by a count the compiler cannot see, with the program's
// own canary (shell/stack_guard.cpp): "fits" writes 16 bytes and exits 0; with no argument it
// writes 64, and the canary must end the process before the function returns.
#include <windows.h>

#include <cstring>

namespace {

__attribute__((noinline)) int FillBuffer(int count) {
    char buffer[16];
    char* volatile target = buffer;
    for (int i = 0; i < count; ++i) target[i] = 'A';
    return target[0];
}

}  // namespace

int main(int argc, char** argv) {
    // A probe that runs on with a broken stack crashes; no crash dialog or debugger may wait.
    SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
    const bool fits = argc > 1 && std::strcmp(argv[1], "fits") == 0;
    return FillBuffer(fits ? 16 : 64) == 'A' ? 0 : 2;
}
