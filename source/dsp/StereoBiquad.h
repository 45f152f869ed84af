#pragma once

#include "BiquadDesign.h"
#include "StereoSample.h"

namespace dsp
{
// One biquad per channel, transposed direct form II, both channels sharing one coefficient set.
// Coefficients and state are kept apart so that a per-sample loop can hold the states in
// registers while the coefficients are read from memory.
struct StereoBiquad
{
    struct Coefficients
    {
        explicit Coefficients (const BiquadCoefficients& c = {}) noexcept
            : b0 (splat (c.b0))
            , b1 (splat (c.b1))
            , b2 (splat (c.b2))
            , a1 (splat (c.a1))
            , a2 (splat (c.a2))
        {
        }

        StereoSample b0, b1, b2, a1, a2;
    };

    struct State
    {
        StereoSample process (StereoSample x, const Coefficients& c) noexcept
        {
            const auto y = (c.b0 * x) + s1;
            s1 = (c.b1 * x) - (c.a1 * y) + s2;
            s2 = (c.b2 * x) - (c.a2 * y);
            return y;
        }

        StereoSample s1{}, s2{};
    };
};
} // namespace dsp
