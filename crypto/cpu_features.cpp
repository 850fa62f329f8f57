#include "crypto/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>

namespace {

constexpr unsigned Leaf1EcxSsse3 = 1u << 9;
constexpr unsigned Leaf1EcxSse41 = 1u << 19;
constexpr unsigned Leaf1EcxOsXsave = 1u << 27;
constexpr unsigned Leaf7EbxSha = 1u << 29;
constexpr unsigned XcrSseState = 1u << 1;

// XGETBV is only allowed once CPUID has reported OSXSAVE.
unsigned EnabledStateLow() {
    unsigned low, high;
    __asm__ __volatile__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}

bool DetectShaExtensions() {
    unsigned eax, ebx, ecx, edx;
    // __get_cpuid tests first whether the processor has CPUID at all (an early 486 has not).
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const unsigned needed = Leaf1EcxSsse3 | Leaf1EcxSse41 | Leaf1EcxOsXsave;
    if ((ecx & needed) != needed) return false;
    if ((EnabledStateLow() & XcrSseState) == 0) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ebx & Leaf7EbxSha) != 0;
}

}  // namespace

bool ProcessorHasShaExtensions() { return DetectShaExtensions(); }

#else

bool ProcessorHasShaExtensions() { return false; }

#endif
