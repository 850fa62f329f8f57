/* A stand-in for the Microsoft Layer for Unicode in the tests: forwards the two conversion
   entry points to kernel32 and counts the calls, so a test can tell which library was used. */
#include <windows.h>

static LONG callCount = 0;

int WINAPI StubMultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes,
                                   LPWSTR destination, int destinationUnits) {
    InterlockedIncrement(&callCount);
    return MultiByteToWideChar(codePage, flags, source, sourceBytes, destination, destinationUnits);
}

int WINAPI StubWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits,
                                   LPSTR destination, int destinationBytes, LPCSTR defaultChar,
                                   LPBOOL usedDefaultChar) {
    InterlockedIncrement(&callCount);
    return WideCharToMultiByte(codePage, flags, source, sourceUnits, destination, destinationBytes,
                               defaultChar, usedDefaultChar);
}

LONG WINAPI StubCallCount(void) { return callCount; }
