#pragma once

#include "FastArctangent.h"
#include "StereoSample.h"

#include <cmath>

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

    // `exact` takes the curve's float and double steps with the standard library's arctangent,
    // for where a last-bit difference would be magnified downstream; `fast` stays within 1e-6
    // of it, for where only gains follow.
    enum class Precision
    {
        exact,
        fast
    };

    // Drives the left and right lanes; the upper two lanes come back as zeros.
    template <Precision precision = Precision::fast> StereoSample process (StereoSample x) const noexcept
    {
        if constexpr (precision == Precision::fast)
        {
            // One rounding for the whole scale instead of the float and double steps: within
            // 1e-6 of them together with the faster arctangent.
            const auto y = arctangent (isTypeB ? x * splat (k) : x) * splat (fastScale);
            return __builtin_shufflevector (y, StereoSample{}, 0, 1, 4, 5);
        }
        else
        {
            using FloatPair = float __attribute__ ((vector_size (8)));
            using DoublePair = double __attribute__ ((vector_size (16)));
            const auto toDouble = [] (FloatPair v) { return __builtin_convertvector(v, DoublePair); };
            const auto toFloat = [] (DoublePair v) { return __builtin_convertvector(v, FloatPair); };

            const FloatPair u = isTypeB ? FloatPair{ std::atan (x[0] * k), std::atan (x[1] * k) } * twoOverPi
                                        : toFloat (toDouble (FloatPair{ std::atan (x[0]), std::atan (x[1]) }) *
                                                   multiplier * (double) twoOverPi);
            const auto y = toFloat (toDouble (u) / divisor);
            return __builtin_shufflevector (y, FloatPair{}, 0, 1, 2, 3);
        }
    }

    float operator() (float x) const noexcept { return process (StereoSample{ x, 0.0f, 0.0f, 0.0f })[0]; }

    // 2/pi as the float the curves are defined with; the double steps widen this float.
    static constexpr float twoOverPi = 0.63661975f;

private:
    bool isTypeB = false;
    float k = 1.0f;
    double multiplier = 2.0;
    double divisor = 1.2;
    float fastScale = 1.0f;
};
} // namespace dsp
