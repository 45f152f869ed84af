#include "BiquadDesign.h"

#include <algorithm>
#include <cmath>

namespace dsp
{
namespace
{
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
    constexpr float sqrtTwo = 1.4142135f;
    constexpr float airShelfQ = 0.9f;
    constexpr float lowestDesignFrequency = 2.0f;

    // At or above Nyquist the cookbook forms put their poles outside the unit circle and the
    // filter blows up; a band set that high is designed just below Nyquist instead.
    float designFrequency (float frequency, float sampleRate) noexcept
    {
        return std::min (std::max (frequency, lowestDesignFrequency), 0.49f * sampleRate);
    }
} // namespace

BiquadCoefficients normalise (const std::array<float, 6>& raw) noexcept
{
    const auto a0 = raw[3];
    const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;
    return { raw[0] * a0Inverse, raw[1] * a0Inverse, raw[2] * a0Inverse, raw[4] * a0Inverse, raw[5] * a0Inverse };
}

BiquadCoefficients designLowCut (float frequency, float sampleRate) noexcept
{
    const auto n = std::tan (pi * frequency / sampleRate);
    const auto nSquared = n * n;
    const auto c1 = 1.0f / (1.0f + sqrtTwo * n + nSquared);
    return normalise (
        { c1, c1 * -2.0f, c1, 1.0f, c1 * 2.0f * (nSquared - 1.0f), c1 * (1.0f - sqrtTwo * n + nSquared) });
}

BiquadCoefficients designPeak (float frequency, float q, float gainFactor, float sampleRate) noexcept
{
    const auto a = std::sqrt (std::max (0.0f, gainFactor));
    const auto omega = (twoPi * designFrequency (frequency, sampleRate)) / sampleRate;
    const auto alpha = std::sin (omega) / (q * 2.0f);
    const auto c2 = -2.0f * std::cos (omega);
    const auto alphaTimesA = alpha * a;
    const auto alphaOverA = alpha / a;
    return normalise ({ 1.0f + alphaTimesA, c2, 1.0f - alphaTimesA, 1.0f + alphaOverA, c2, 1.0f - alphaOverA });
}

BiquadCoefficients designAirShelf (float frequency, float gainFactor, float sampleRate) noexcept
{
    const auto a = std::sqrt (std::max (0.0f, gainFactor));
    const auto aMinus1 = a - 1.0f;
    const auto aPlus1 = a + 1.0f;
    const auto omega = (twoPi * designFrequency (frequency, sampleRate)) / sampleRate;
    const auto cosOmega = std::cos (omega);
    const auto beta = std::sin (omega) * std::sqrt (a) / airShelfQ;
    const auto aMinus1TimesCos = aMinus1 * cosOmega;
    return normalise ({ a * (aPlus1 + aMinus1TimesCos + beta),
                        a * -2.0f * (aMinus1 + aPlus1 * cosOmega),
                        a * (aPlus1 + aMinus1TimesCos - beta),
                        aPlus1 - aMinus1TimesCos + beta,
                        2.0f * (aMinus1 - aPlus1 * cosOmega),
                        aPlus1 - aMinus1TimesCos - beta });
}
} // namespace dsp
