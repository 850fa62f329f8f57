// The program's operator new and delete: malloc and free. The program allocates only with
// std::nothrow and checks for null, so it needs nothing of the C++ runtime's versions, which
// are written in terms of exceptions and would bring the runtime's exception handling, RTTI and
// verbose terminate handler (most of the executable) along with them.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);  // every new gives a distinct pointer
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
