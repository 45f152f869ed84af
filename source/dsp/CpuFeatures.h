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
struct Features
{
    bool avx = false;
    bool avx2 = false;
};

inline const Features& features() noexcept
{
    static const Features detected = []
    {
        Features found;
#if SOMBRIX2_RUNTIME_AVX
        __builtin_cpu_init();
        found.avx = __builtin_cpu_supports ("avx") != 0;
        found.avx2 = __builtin_cpu_supports ("avx2") != 0;
#endif
        return found;
    }();
    return detected;
}

inline bool hasAvx() noexcept
{
    return features().avx;
}

inline bool hasAvx2() noexcept
{
    return features().avx2;
}
} // namespace dsp::cpu
