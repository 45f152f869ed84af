#pragma once

#include "BiquadDesign.h"
#include "StereoSample.h"

#include <cmath>

namespace dsp
{
// One biquad per channel, transposed direct form II in double precision, both channels sharing
// one coefficient set. Coefficients and state are kept apart so that a per-sample loop can hold
// the states in registers while the coefficients are read from memory.
struct StereoBiquad
{
    struct Coefficients
    {
        explicit Coefficients (const BiquadCoefficients& c = {}) noexcept
            : b0 (broadcast<StereoDouble> (c.b0))
            , b1 (broadcast<StereoDouble> (c.b1))
            , b2 (broadcast<StereoDouble> (c.b2))
            , a1 (broadcast<StereoDouble> (c.a1))
            , a2 (broadcast<StereoDouble> (c.a2))
        {
        }

        StereoDouble b0, b1, b2, a1, a2;
    };

    struct State
    {
        StereoDouble process (StereoDouble x, const Coefficients& c) noexcept
        {
            const auto y = (c.b0 * x) + s1;
            s1 = (c.b1 * x) - (c.a1 * y) + s2;
            s2 = (c.b2 * x) - (c.a2 * y);
            return y;
        }

        bool isFinite() const noexcept
        {
            return std::isfinite (s1[0]) && std::isfinite (s1[1]) && std::isfinite (s2[0]) && std::isfinite (s2[1]);
        }

        StereoDouble s1{}, s2{};
    };
};
} // namespace dsp
