#include "writer/side_by_side.h"

#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#else
#include <pthread.h>
#endif

namespace {

struct Job {
    const std::function<void(std::size_t)>* task;
    std::size_t index;
};

#ifdef _WIN32
unsigned __stdcall RunJob(void* job) {
#else
void* RunJob(void* job) {
#endif
    const Job* it = static_cast<const Job*>(job);
    (*it->task)(it->index);
#ifdef _WIN32
    return 0;
#else
    return nullptr;
#endif
}

}  // namespace

void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& task) {
    if (count == 0) return;
    std::vector<Job> jobs(count);
#ifdef _WIN32
    std::vector<HANDLE> threads(count, nullptr);
#else
    std::vector<pthread_t> threads(count);
    std::vector<bool> started(count, false);
#endif
    for (std::size_t i = 1; i < count; ++i) {
        jobs[i] = Job{&task, i};
#ifdef _WIN32
        threads[i] =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunJob, &jobs[i], 0, nullptr));
        if (threads[i] == nullptr) task(i);
#else
        started[i] = pthread_create(&threads[i], nullptr, RunJob, &jobs[i]) == 0;
        if (!started[i]) task(i);
#endif
    }
    task(0);
    for (std::size_t i = 1; i < count; ++i) {
#ifdef _WIN32
        if (threads[i] == nullptr) continue;
        WaitForSingleObject(threads[i], INFINITE);
        CloseHandle(threads[i]);
#else
        if (started[i]) pthread_join(threads[i], nullptr);
#endif
    }
}
