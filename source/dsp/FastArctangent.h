#pragma once

#include "StereoSample.h"

namespace dsp
{
// Arctangent of all four lanes at once, within 2e-7 of std::atan over the whole float range:
// the argument is folded into [-tan(pi/8), tan(pi/8)] and a short odd polynomial does the rest
// (the classic Cephes single-precision reduction).
inline StereoSample arctangent (StereoSample x) noexcept
{
    constexpr float tan3PiOver8 = 2.414213562373095f;
    constexpr float tanPiOver8 = 0.4142135623730950f;
    constexpr float halfPi = 1.5707963267948966f;
    constexpr float quarterPi = 0.7853981633974483f;

    const auto negative = x < splat (0.0f);
    const auto magnitude = select (negative, -x, x);
    const auto beyondSteep = magnitude > splat (tan3PiOver8);
    const auto beyondGentle = magnitude > splat (tanPiOver8);

    // One division covers both folds: -1/x above tan(3pi/8), (x-1)/(x+1) above tan(pi/8).
    const auto numerator =
        select (beyondSteep, splat (-1.0f), select (beyondGentle, magnitude - splat (1.0f), magnitude));
    const auto denominator =
        select (beyondSteep, magnitude, select (beyondGentle, magnitude + splat (1.0f), splat (1.0f)));
    const auto offset = select (beyondSteep, splat (halfPi), select (beyondGentle, splat (quarterPi), splat (0.0f)));

    const auto r = numerator / denominator;
    const auto z = r * r;
    const auto polynomial =
        (((splat (8.05374449538e-2f) * z - splat (1.38776856032e-1f)) * z + splat (1.99777106478e-1f)) * z -
         splat (3.33329491539e-1f)) *
        z * r;
    const auto result = offset + (polynomial + r);
    return select (negative, -result, result);
}
} // namespace dsp
