// POSIX threads and semaphores under the second-thread seam.
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "core/second_thread.h"

struct SecondThread {
    pthread_t thread;
    SecondThreadRoutine routine;
    void* argument;
};

struct CountingSemaphore {
    sem_t semaphore;
};

namespace {

void* RunRoutine(void* record) {
    SecondThread* thread = static_cast<SecondThread*>(record);
    thread->routine(thread->argument);
    return nullptr;
}

}  // namespace

SecondThread* StartSecondThread(SecondThreadRoutine routine, void* argument) {
    SecondThread* thread = new (std::nothrow) SecondThread{};
    if (thread == nullptr) return nullptr;
    thread->routine = routine;
    thread->argument = argument;
    // The thread starts with every signal blocked, so that the program's signal handlers run
    // on the thread that acts on them.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const int failed = pthread_create(&thread->thread, nullptr, RunRoutine, thread);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (failed != 0) {
        delete thread;
        return nullptr;
    }
    return thread;
}

void JoinSecondThread(SecondThread* thread) {
    pthread_join(thread->thread, nullptr);
    delete thread;
}

CountingSemaphore* CreateCountingSemaphore(unsigned initial, unsigned /*maximum*/) {
    CountingSemaphore* semaphore = new (std::nothrow) CountingSemaphore{};
    if (semaphore == nullptr) return nullptr;
    if (sem_init(&semaphore->semaphore, 0, initial) != 0) {
        delete semaphore;
        return nullptr;
    }
    return semaphore;
}

void WaitCountingSemaphore(CountingSemaphore* semaphore) {
    // A signal handler may interrupt the wait; the count is still to be taken.
    while (sem_wait(&semaphore->semaphore) != 0 && errno == EINTR) {
    }
}

void PostCountingSemaphore(CountingSemaphore* semaphore) { sem_post(&semaphore->semaphore); }

void DestroyCountingSemaphore(CountingSemaphore* semaphore) {
    sem_destroy(&semaphore->semaphore);
    delete semaphore;
}

unsigned UsableProcessorCount() {
    // The affinity mask, not the machine: taskset or a container may leave one processor.
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof usable, &usable) == 0) {
        const int count = CPU_COUNT(&usable);
        return count > 1 ? static_cast<unsigned>(count) : 1;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 1 ? static_cast<unsigned>(online) : 1;
}
