#pragma once

#include "BiquadDesign.h"
#include "StereoSample.h"

namespace dsp
{
// One biquad per channel, transposed direct form II, both channels sharing one coefficient set.
class StereoBiquad
{
public:
    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        b0 = splat (c.b0);
        b1 = splat (c.b1);
        b2 = splat (c.b2);
        a1 = splat (c.a1);
        a2 = splat (c.a2);
    }

    void reset() noexcept { s1 = s2 = StereoSample{}; }

    StereoSample process (StereoSample x) noexcept
    {
        const auto y = (b0 * x) + s1;
        s1 = (b1 * x) - (a1 * y) + s2;
        s2 = (b2 * x) - (a2 * y);
        return y;
    }

    StereoSample state1() const noexcept { return s1; }
    StereoSample state2() const noexcept { return s2; }

private:
    StereoSample b0 = splat (1.0f), b1{}, b2{}, a1{}, a2{};
    StereoSample s1{}, s2{};
};
} // namespace dsp
