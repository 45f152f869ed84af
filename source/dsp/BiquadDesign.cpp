/*
 * Turns a frequency, Q and linear gain into normalised biquad coefficients: each design builds the
 * six raw cookbook terms in double and hands them to normalise, which divides them by a0. Peak and
 * air-shelf frequencies first pass through designFrequency, which keeps them between 2 and 0.49 of
 * the sample rate; the low cut takes its frequency as given.
 */
#include "BiquadDesign.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace dsp
{
namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double sqrtTwo = juce::MathConstants<double>::sqrt2;
    constexpr double airShelfQ = 0.9;
    constexpr double lowestDesignFrequency = 2.0;

    // At or above Nyquist the cookbook forms put their poles outside the unit circle and the
    // filter blows up; a band set that high is designed just below Nyquist instead.
    double designFrequency (double frequency, double sampleRate) noexcept
    {
        // For example, at 44100 a band set to 30000 is designed at 21609, and one set to 0.5 is
        // designed at 2.
        return std::min (std::max (frequency, lowestDesignFrequency), 0.49 * sampleRate);
    }
} // namespace

BiquadCoefficients normalise (const std::array<double, 6>& raw) noexcept
{
    const auto a0 = raw[3];
    // A zero a0 gives all-zero coefficients instead of a division by zero.
    const auto a0Inverse = a0 != 0.0 ? 1.0 / a0 : 0.0;
    return { raw[0] * a0Inverse, raw[1] * a0Inverse, raw[2] * a0Inverse, raw[4] * a0Inverse, raw[5] * a0Inverse };
}

BiquadCoefficients designLowCut (double frequency, double sampleRate) noexcept
{
    // n is the prewarped tangent: a corner at a quarter of the sample rate gives n = 1 and c1 = 1
    // / (2 + sqrt 2).
    const auto n = std::tan (pi * frequency / sampleRate);
    const auto nSquared = n * n;
    const auto c1 = 1.0 / (1.0 + sqrtTwo * n + nSquared);
    // Every term is already scaled by c1 and a0 is passed as 1, so normalise only repacks them.
    return normalise ({ c1, c1 * -2.0, c1, 1.0, c1 * 2.0 * (nSquared - 1.0), c1 * (1.0 - sqrtTwo * n + nSquared) });
}

BiquadCoefficients designPeak (double frequency, double q, double gainFactor, double sampleRate) noexcept
{
    // a is the cookbook's A, the square root of the gain; gainFactor 4 gives a = 2, and the
    // response at the centre is a squared.
    const auto a = std::sqrt (std::max (0.0, gainFactor));
    const auto omega = (twoPi * designFrequency (frequency, sampleRate)) / sampleRate;
    const auto alpha = std::sin (omega) / (q * 2.0);
    const auto c2 = -2.0 * std::cos (omega);
    const auto alphaTimesA = alpha * a;
    const auto alphaOverA = alpha / a;
    return normalise ({ 1.0 + alphaTimesA, c2, 1.0 - alphaTimesA, 1.0 + alphaOverA, c2, 1.0 - alphaOverA });
}

BiquadCoefficients designAirShelf (double frequency, double gainFactor, double sampleRate) noexcept
{
    const auto a = std::sqrt (std::max (0.0, gainFactor));
    const auto aMinus1 = a - 1.0;
    const auto aPlus1 = a + 1.0;
    const auto omega = (twoPi * designFrequency (frequency, sampleRate)) / sampleRate;
    const auto cosOmega = std::cos (omega);
    // beta is the cookbook's 2 sqrt(A) alpha with alpha = sin(omega) / (2 Q), folded into one
    // term.
    const auto beta = std::sin (omega) * std::sqrt (a) / airShelfQ;
    const auto aMinus1TimesCos = aMinus1 * cosOmega;
    return normalise ({ a * (aPlus1 + aMinus1TimesCos + beta),
                        a * -2.0 * (aMinus1 + aPlus1 * cosOmega),
                        a * (aPlus1 + aMinus1TimesCos - beta),
                        aPlus1 - aMinus1TimesCos + beta,
                        2.0 * (aMinus1 - aPlus1 * cosOmega),
                        aPlus1 - aMinus1TimesCos - beta });
}
} // namespace dsp
