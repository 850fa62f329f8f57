// The shipped program's entry point, in place of the runtime's start-up code (the program is
// linked with -nostartfiles, cmake/SmallProgram.cmake). That code parses a command line, an
// environment and wildcards the program never reads, and brings the runtime's thread-local
// callbacks, pseudo-relocation and floating-point error handling, none of which it uses (it
// imports no data and reads no argv). What the program does rely on stays: the C runtime's
// error reporting of a GUI program (abort's message box), the static constructors (the stack
// canary's mixing, the SHA-1 variant's choice) before WinMain, and exit(), which flushes and
// closes the C runtime's files.
#include <windows.h>

#include <cstdlib>

extern "C" {

void __cdecl __set_app_type(int type);  // msvcrt

// The static constructors, as the linker lists them: -1, the constructors, a null.
extern void (*__CTOR_LIST__[])();

// The system calls this with the stack only 4-byte aligned; the code below it assumes 16.
[[noreturn]] __attribute__((force_align_arg_pointer, no_stack_protector)) void WinMainCRTStartup() {
    constexpr int GuiApplication = 2;  // _GUI_APP
    __set_app_type(GuiApplication);
    // In reverse order of the list, as the runtime runs them. Nothing registers a destructor.
    int count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    while (count > 0) __CTOR_LIST__[count--]();
    std::exit(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT));
}

}  // extern "C"
