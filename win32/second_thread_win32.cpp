// Win32 threads and semaphores under the second-thread seam; all there since Windows 95.
#include <windows.h>

#include <new>

#include "core/second_thread.h"

struct SecondThread {
    HANDLE thread;
    SecondThreadRoutine routine;
    void* argument;
};

struct CountingSemaphore {
    HANDLE semaphore;
};

namespace {

using GetProcessAffinityMaskFunction = BOOL(WINAPI*)(HANDLE, PDWORD_PTR, PDWORD_PTR);

DWORD WINAPI RunRoutine(LPVOID record) {
    SecondThread* thread = static_cast<SecondThread*>(record);
    thread->routine(thread->argument);
    return 0;
}

}  // namespace

SecondThread* StartSecondThread(SecondThreadRoutine routine, void* argument) {
    SecondThread* thread = new (std::nothrow) SecondThread{};
    if (thread == nullptr) return nullptr;
    thread->routine = routine;
    thread->argument = argument;
    DWORD threadId = 0;  // Windows 95 fails the call without a place for the id
    thread->thread = CreateThread(nullptr, 0, RunRoutine, thread, 0, &threadId);
    if (thread->thread == nullptr) {
        delete thread;
        return nullptr;
    }
    return thread;
}

void JoinSecondThread(SecondThread* thread) {
    WaitForSingleObject(thread->thread, INFINITE);
    CloseHandle(thread->thread);
    delete thread;
}

CountingSemaphore* CreateCountingSemaphore(unsigned initial, unsigned maximum) {
    CountingSemaphore* semaphore = new (std::nothrow) CountingSemaphore{};
    if (semaphore == nullptr) return nullptr;
    semaphore->semaphore =
        CreateSemaphoreA(nullptr, static_cast<LONG>(initial), static_cast<LONG>(maximum), nullptr);
    if (semaphore->semaphore == nullptr) {
        delete semaphore;
        return nullptr;
    }
    return semaphore;
}

void WaitCountingSemaphore(CountingSemaphore* semaphore) {
    WaitForSingleObject(semaphore->semaphore, INFINITE);
}

void PostCountingSemaphore(CountingSemaphore* semaphore) {
    ReleaseSemaphore(semaphore->semaphore, 1, nullptr);
}

void DestroyCountingSemaphore(CountingSemaphore* semaphore) {
    CloseHandle(semaphore->semaphore);
    delete semaphore;
}

unsigned UsableProcessorCount() {
    // Looked up at run time, as a function the oldest systems may lack; a system without it,
    // or where it fails, counts as one processor.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return 1;
    auto getAffinity = reinterpret_cast<GetProcessAffinityMaskFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetProcessAffinityMask")));
    // The current process's pseudo-handle, as GetCurrentProcess returns it (not imported).
    HANDLE self = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-1));
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (getAffinity == nullptr || getAffinity(self, &processMask, &systemMask) == FALSE) {
        return 1;
    }
    unsigned count = 0;
    for (; processMask != 0; processMask &= processMask - 1) ++count;
    return count > 1 ? count : 1;
}
