#pragma once
// The processor's vector features, read with one CPUID the first time they
// are asked for. The compiler's own probe (__builtin_cpu_supports) brings a
// constructor that runs CPUID instructions at every load of the library,
// each of which traps in a virtual machine, whether or not a pixel routine
// is ever used.
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

struct CpuFeatures {
    bool mmx = false;
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
};

// The bits of CPUID leaf 1 that __builtin_cpu_supports reads for these names.
inline const CpuFeatures& GetCpuFeatures()
{
    static const CpuFeatures features = [] {
        CpuFeatures found;
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
            found.mmx = (edx >> 23 & 1) != 0;
            found.sse = (edx >> 25 & 1) != 0;
            found.sse2 = (edx >> 26 & 1) != 0;
            found.sse3 = (ecx & 1) != 0;
            found.ssse3 = (ecx >> 9 & 1) != 0;
        }
        return found;
    }();
    return features;
}
#endif
