#pragma once

#include "Arctangent.h"
#include "StereoSample.h"

#include <cstddef>

namespace dsp
{
// The arctangent saturator. Its factors are derived once per block from the drive amount; the
// mix of float and double steps is deliberate and fixes the curve's rounding.
class DriveCurve
{
public:
    // Type A: (2/pi)(5/3) atan(x); the amount only changes rounding.
    static DriveCurve typeA (float amount) noexcept;
    // Type B: atan(x d^2) scaled to a small-signal gain of 4/pi; a larger amount lowers the ceiling.
    static DriveCurve typeB (float amount) noexcept;

    // Drives four samples at once. Each lane takes the curve's float and double steps exactly
    // as the scalar definition does.
    StereoSample process (StereoSample x) const noexcept
    {
        using DoublePair = double __attribute__ ((vector_size (16)));
        using FloatPair = float __attribute__ ((vector_size (8)));
        const auto widenLow = [] (StereoSample v)
        { return __builtin_convertvector(__builtin_shufflevector (v, v, 0, 1), DoublePair); };
        const auto widenHigh = [] (StereoSample v)
        { return __builtin_convertvector(__builtin_shufflevector (v, v, 2, 3), DoublePair); };
        const auto narrow = [] (DoublePair low, DoublePair high)
        {
            return __builtin_shufflevector (
                __builtin_convertvector(low, FloatPair), __builtin_convertvector(high, FloatPair), 0, 1, 2, 3);
        };

        if (isTypeB)
        {
            // The double quotient of two floats rounds to the float quotient (53 bits hold more
            // than twice 24), so the division is taken in single precision.
            return arctangent (x * splat (k)) * splat (twoOverPi) / splat (halfK);
        }
        const auto angle = arctangent (x);
        const auto u = narrow (widenLow (angle) * multiplier * static_cast<double> (twoOverPi),
                               widenHigh (angle) * multiplier * static_cast<double> (twoOverPi));
        return narrow (widenLow (u) / divisor, widenHigh (u) / divisor);
    }

    // Drives `count` samples from `input` into `output`; the two may be the same.
    void process (const float* input, float* output, size_t count) const noexcept;

    float operator() (float x) const noexcept { return process (splat (x))[0]; }

    // 2/pi as the float the curves are defined with; the double steps widen this float.
    static constexpr float twoOverPi = 0.63661975f;

private:
    bool isTypeB = false;
    float k = 1.0f;
    float halfK = 0.5f;
    double multiplier = 2.0;
    double divisor = 1.2; // type A only
};
} // namespace dsp
