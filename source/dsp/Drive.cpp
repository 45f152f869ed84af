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
    return curve;
}

DriveCurve DriveCurve::typeB (float amount) noexcept
{
    DriveCurve curve;
    curve.isTypeB = true;
    curve.k = amount * amount;
    curve.halfK = 0.5f * curve.k;
    return curve;
}

void DriveCurve::process (const float* input, float* output, size_t count) const noexcept
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        StereoSample x;
        std::memcpy (&x, input + i, sizeof x);
        const auto y = process (x);
        std::memcpy (output + i, &y, sizeof y);
    }
    if (i < count)
    {
        StereoSample x{};
        std::memcpy (&x, input + i, (count - i) * sizeof (float));
        const auto y = process (x);
        std::memcpy (output + i, &y, (count - i) * sizeof (float));
    }
}
} // namespace dsp
