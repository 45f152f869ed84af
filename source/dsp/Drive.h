#pragma once

#include "Arctangent.h"
#include "CpuFeatures.h"
#include "StereoSample.h"

#include <cstddef>
#include <type_traits>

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
        else
        {
            return isTypeB ? exactTypeB (x) : exactTypeA (x);
        }
    }

    // Drives `count` samples from `input` into `output`; the two may be the same. The exact
    // curve takes eight at a time where the processor has AVX2, with the same steps per lane.
    template <Precision precision = Precision::exact>
    void process (const float* input, float* output, size_t count) const noexcept
    {
        if (precision == Precision::exact && cpu::hasAvx2())
            processExactEightAtATime (input, output, count);
        else
            processFourAtATime<precision> (input, output, count);
    }

    // The two ways of driving a block, there for tests that hold them against each other. The
    // eight-lane one takes the exact curve only, and only on a processor with AVX2.
    void processExactEightAtATime (const float* input, float* output, size_t count) const noexcept;
    template <Precision precision>
    void processFourAtATime (const float* input, float* output, size_t count) const noexcept
    {
        mapQuads (
            output, count, [this] (StereoSample x) { return process<precision> (x); }, input);
    }

    float operator() (float x) const noexcept { return process (splat (x))[0]; }

    // 2/pi as the float the curves are defined with; the double steps widen this float.
    static constexpr float twoOverPi = 0.63661975f;

private:
    using DoubleOctet = double __attribute__ ((vector_size (64)));

    // The exact curves for four or eight lanes. Always inlined, like the arctangent, so that they
    // take the AVX2 instructions inside the eight-lane loop.
    template <typename Samples> __attribute__ ((always_inline)) Samples exactTypeA (Samples x) const noexcept
    {
        using Doubles = std::conditional_t<sizeof (Samples) == sizeof (StereoSample), DoubleQuad, DoubleOctet>;
        const auto u = __builtin_convertvector(
            __builtin_convertvector(arctangent (x), Doubles) * multiplier * static_cast<double> (twoOverPi), Samples);
        return __builtin_convertvector(__builtin_convertvector(u, Doubles) / divisor, Samples);
    }

    // The double quotient of two floats rounds to the float quotient (53 bits hold more than
    // twice 24), so the division is taken in single precision.
    template <typename Samples> __attribute__ ((always_inline)) Samples exactTypeB (Samples x) const noexcept
    {
        return arctangent (x * broadcast<Samples> (k)) * broadcast<Samples> (twoOverPi) / broadcast<Samples> (halfK);
    }

    bool isTypeB = false;
    float k = 1.0f;
    float halfK = 0.5f;
    double multiplier = 2.0;
    double divisor = 1.2; // type A only
    float fastScale = 1.0f;
};
} // namespace dsp
