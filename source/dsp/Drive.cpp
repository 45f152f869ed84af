#include "Drive.h"

#include <cstring>

// Clang will not pass AVX vectors between the inlined helpers of a function built for AVX2 alone,
// so its builds take the four-lane path everywhere.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#define SOMBRIX2_EIGHT_LANE_DRIVE 1
#else
#define SOMBRIX2_EIGHT_LANE_DRIVE 0
#endif

namespace dsp
{
DriveCurve DriveCurve::typeA (float amount) noexcept
{
    DriveCurve curve;
    curve.isTypeB = false;
    curve.multiplier = 2.0 * static_cast<double> (amount);
    curve.divisor = 1.2 * static_cast<double> (amount);
    curve.fastScale = static_cast<float> (curve.multiplier * static_cast<double> (twoOverPi) / curve.divisor);
    return curve;
}

DriveCurve DriveCurve::typeB (float amount) noexcept
{
    DriveCurve curve;
    curve.isTypeB = true;
    curve.k = amount * amount;
    curve.halfK = 0.5f * curve.k;
    curve.fastScale = static_cast<float> (static_cast<double> (twoOverPi) / static_cast<double> (curve.halfK));
    return curve;
}

bool DriveCurve::hasAvx2() noexcept
{
#if SOMBRIX2_EIGHT_LANE_DRIVE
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

#if SOMBRIX2_EIGHT_LANE_DRIVE
__attribute__ ((target ("avx2"))) void
DriveCurve::processExactEightAtATime (const float* input, float* output, size_t count) const noexcept
{
    // A local copy, its type tested outside the loops: the factors stay in registers while the
    // samples are written through float pointers, and each loop holds one curve's steps alone.
    // The loops are written out: a lambda would be built for the default target, and must not
    // take or return an AVX vector.
    const auto curve = *this;
    size_t start = 0;
    EightSamples x, y;
    if (curve.isTypeB)
        for (; start + 8 <= count; start += 8)
        {
            std::memcpy (&x, input + start, sizeof (x));
            y = curve.exactTypeB (x);
            std::memcpy (output + start, &y, sizeof (y));
        }
    else
        for (; start + 8 <= count; start += 8)
        {
            std::memcpy (&x, input + start, sizeof (x));
            y = curve.exactTypeA (x);
            std::memcpy (output + start, &y, sizeof (y));
        }
    processFourAtATime<Precision::exact> (input + start, output + start, count - start);
}
#else
void DriveCurve::processExactEightAtATime (const float* input, float* output, size_t count) const noexcept
{
    processFourAtATime<Precision::exact> (input, output, count);
}
#endif
} // namespace dsp
