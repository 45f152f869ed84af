#pragma once

// The response a set of designed coefficients describes, evaluated exactly: what the filters must
// reproduce when they run.
#include "dsp/BiquadDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <complex>

// H (e^jw) of one biquad at `frequency`.
inline std::complex<double> designedResponse (const dsp::BiquadCoefficients& c, double frequency, double sampleRate)
{
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

// |H (e^jw)| in dB of one biquad, or of a cascade given as a range of coefficients.
inline double designedGainDb (const dsp::BiquadCoefficients& c, double frequency, double sampleRate)
{
    return juce::Decibels::gainToDecibels (std::abs (designedResponse (c, frequency, sampleRate)), -400.0);
}

template <typename Cascade> double designedGainDb (const Cascade& stages, double frequency, double sampleRate)
{
    std::complex<double> response = 1.0;
    for (const auto& c : stages)
        response *= designedResponse (c, frequency, sampleRate);
    return juce::Decibels::gainToDecibels (std::abs (response), -400.0);
}
