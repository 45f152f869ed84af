#pragma once

// What the processor offers beyond the SSE2 baseline, asked once at run time, so that one build
// runs everywhere and takes the wider registers where they exist.
//
// Clang will not pass AVX vectors between the inlined helpers of a function built for AVX alone,
// so its builds keep to the baseline paths.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#define SOMBRIX2_RUNTIME_AVX 1
#else
#define SOMBRIX2_RUNTIME_AVX 0
#endif

namespace dsp::cpu
{
inline bool hasAvx() noexcept
{
#if SOMBRIX2_RUNTIME_AVX
    static const bool available = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
    return available;
#else
    return false;
#endif
}

inline bool hasAvx2() noexcept
{
#if SOMBRIX2_RUNTIME_AVX
    static const bool available = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return available;
#else
    return false;
#endif
}
} // namespace dsp::cpu
