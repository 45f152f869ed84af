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

    // `exact` takes the curve's float and double steps as the scalar definition does, lane for
    // lane, for where a last-bit difference would be magnified downstream. `fast` stays within
    // 1e-6 of it, for where only gains follow.
    enum class Precision
    {
        exact,
        fast
    };

    // Drives four samples at once.
    template <Precision precision = Precision::exact> StereoSample process (StereoSample x) const noexcept
    {
        if constexpr (precision == Precision::fast)
        {
            // One rounding for the whole scale instead of the float and double steps.
            return fastArctangent (isTypeB ? x * splat (k) : x) * splat (fastScale);
        }
        else if (isTypeB)
        {
            // The double quotient of two floats rounds to the float quotient (53 bits hold more
            // than twice 24), so the division is taken in single precision.
            return arctangent (x * splat (k)) * splat (twoOverPi) / splat (halfK);
        }
        else
        {
            using DoubleQuad = double __attribute__ ((vector_size (32)));
            const auto u = __builtin_convertvector(__builtin_convertvector(arctangent (x), DoubleQuad) * multiplier *
                                                       static_cast<double> (twoOverPi),
                                                   StereoSample);
            return __builtin_convertvector(__builtin_convertvector(u, DoubleQuad) / divisor, StereoSample);
        }
    }

    // Drives `count` samples from `input` into `output`; the two may be the same.
    template <Precision precision = Precision::exact>
    void process (const float* input, float* output, size_t count) const noexcept
    {
        mapQuads (
            output, count, [this] (StereoSample x) { return process<precision> (x); }, input);
    }

    float operator() (float x) const noexcept { return process (splat (x))[0]; }

    // 2/pi as the float the curves are defined with; the double steps widen this float.
    static constexpr float twoOverPi = 0.63661975f;

private:
    bool isTypeB = false;
    float k = 1.0f;
    float halfK = 0.5f;
    double multiplier = 2.0;
    double divisor = 1.2; // type A only
    float fastScale = 1.0f;
};
} // namespace dsp
