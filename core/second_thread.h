#pragma once

// A second thread and counting semaphores for the extraction, over the platform's own
// primitives: the Windows program is built without a C++ thread library.

struct SecondThread;
struct CountingSemaphore;

using SecondThreadRoutine = void (*)(void* argument);

// Runs routine(argument) on a new thread; null when no thread could be started.
SecondThread* StartSecondThread(SecondThreadRoutine routine, void* argument);

// Waits until the thread's routine has returned, then frees the thread.
void JoinSecondThread(SecondThread* thread);

// A semaphore holding `initial` counts, at most `maximum`; null when none could be made.
CountingSemaphore* CreateCountingSemaphore(unsigned initial, unsigned maximum);

// Takes one count, waiting for it if there is none.
void WaitCountingSemaphore(CountingSemaphore* semaphore);

// Gives one count back.
void PostCountingSemaphore(CountingSemaphore* semaphore);

void DestroyCountingSemaphore(CountingSemaphore* semaphore);

// How many processors this process may run on (at least 1): a second thread pays only when
// it can run beside the first.
unsigned UsableProcessorCount();
