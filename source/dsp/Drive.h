#pragma once

#include <cmath>

namespace dsp
{
// The arctangent saturator. Its factors are derived once per block from the drive amount; the
// mix of float and double steps is deliberate and fixes the curve's rounding bit for bit.
class DriveCurve
{
public:
    // Type A: (2/pi)(5/3) atan(x); the amount only changes rounding.
    static DriveCurve typeA (float amount) noexcept;
    // Type B: atan(x d^2) scaled to a small-signal gain of 4/pi; a larger amount lowers the ceiling.
    static DriveCurve typeB (float amount) noexcept;

    float operator() (float x) const noexcept
    {
        if (isTypeB)
        {
            const auto u = std::atan (x * k) * twoOverPi;
            return static_cast<float> (static_cast<double> (u) / divisor);
        }
        const auto u = static_cast<float> (static_cast<double> (std::atan (x)) * multiplier * twoOverPi);
        return static_cast<float> (static_cast<double> (u) / divisor);
    }

    // 2/pi as the float the curves are defined with; the double steps widen this float.
    static constexpr float twoOverPi = 0.63661975f;

private:
    bool isTypeB = false;
    float k = 1.0f;
    double multiplier = 2.0;
    double divisor = 1.2;
};
} // namespace dsp
