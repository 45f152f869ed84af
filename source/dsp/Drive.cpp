#include "Drive.h"

#include <cstring>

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

#if SOMBRIX2_RUNTIME_AVX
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
