// The stack canary of the shipped program, which is compiled with -fstack-protector-strong:
// gcc's own (libssp) would import CryptAcquireContextA and CryptGenRandom, which the first
// Windows 95 lacks, so the program brings these two symbols itself. A write past a local
// buffer that reaches the canary ends the process in abort() before the function returns.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

extern "C" {

// Read by every protected function's prologue and epilogue. The low byte stays zero, so a
// string copied over the canary cannot put it back; the rest is mixed at start-up.
uintptr_t __stack_chk_guard = 0x5A4D5100u;

[[noreturn]] void __stack_chk_fail() { std::abort(); }

}  // extern "C"

namespace {

// Runs among the static constructors, before WinMain: no protected function is active yet,
// so none sees the canary change. Mixes what differs between runs (the time, the thread, the
// stack's place where the system moves it); enough to keep an overflow from guessing it.
__attribute__((constructor, no_stack_protector)) void MixStackGuard() {
    uintptr_t mixed = static_cast<uintptr_t>(std::time(nullptr)) * 2654435761u;
    mixed ^= static_cast<uintptr_t>(GetCurrentThreadId()) * 40503u;
    mixed ^= reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    __stack_chk_guard ^= mixed << 8;
}

}  // namespace
