#pragma once

#include <array>

// Second-order filter designs, in double precision with a fixed order of operations so that
// every build computes the same coefficients. At the highest oversampled rates the low cut's and
// the low band's poles sit within a few single-precision steps of z = 1, where float coefficients
// would place them by rounding rather than by the formulas. They follow the Audio EQ Cookbook forms that
// juce::dsp::IIR::ArrayCoefficients uses, written out here because the JUCE versions assert on
// frequencies above Nyquist, which the air and band ranges reach at low host sample rates.
namespace dsp
{
// Coefficients normalised by a0: y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y.
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// (b0, b1, b2, a0, a1, a2) scaled by 1 / a0; all zero when a0 is zero.
BiquadCoefficients normalise (const std::array<double, 6>& raw) noexcept;

// Second-order Butterworth high-pass (Q = 1/sqrt 2) with its corner at `frequency`.
BiquadCoefficients designLowCut (double frequency, double sampleRate) noexcept;

// Peaking band; `gainFactor` is the linear gain at the centre frequency.
BiquadCoefficients designPeak (double frequency, double q, double gainFactor, double sampleRate) noexcept;

// High shelf with a fixed Q of 0.9; `gainFactor` is the linear gain above the corner.
BiquadCoefficients designAirShelf (double frequency, double gainFactor, double sampleRate) noexcept;
} // namespace dsp
