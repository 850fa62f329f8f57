#include "win32/windows_family.h"

namespace {

constexpr DWORD NoAnswer = ~static_cast<DWORD>(0);

// The platform (VER_PLATFORM_WIN32_NT or VER_PLATFORM_WIN32_WINDOWS) and *minorVersion;
// NoAnswer, and *minorVersion as it was, when the system gives no answer. The record is the
// short one that every version knows.
DWORD ReadPlatform(DWORD* minorVersion) {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return NoAnswer;
    *minorVersion = version.dwMinorVersion;
    return version.dwPlatformId;
}

}  // namespace

bool IsWindowsNt() {
    DWORD minor = 0;
    return ReadPlatform(&minor) == VER_PLATFORM_WIN32_NT;
}

bool IsWindows9x() {
    DWORD minor = 0;
    return ReadPlatform(&minor) == VER_PLATFORM_WIN32_WINDOWS;
}

bool IsWindows95() {
    DWORD minor = 0;
    return ReadPlatform(&minor) == VER_PLATFORM_WIN32_WINDOWS && minor == 0;
}
