#pragma once

// Runs a few tasks at once on threads of their own and waits for all of them: the system's
// threads (pthreads, or Win32 threads, which every Windows has), so the Windows build needs no
// C++ thread library.

#include <cstddef>
#include <functional>

// Calls task(0) .. task(count - 1), each on a thread of its own (the first on the calling
// thread), and returns when all have returned. A thread that cannot be started runs its task
// on the calling thread instead.
void RunSideBySide(std::size_t count, const std::function<void(std::size_t)>& task);
