/*
 * Builds reproducible test signals and measures buffers. The noise generators use fixed seeds, so
 * the same call always gives the same samples. Outputs can then be compared bit for bit with
 * identical, within a tolerance with largestDifference, or by level with rms over a window.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace testsignals
{
// Uniform white noise, independent per channel, fixed seed.
inline juce::AudioBuffer<float> noise (int channels, int samples, float peak = 0.5f, juce::int64 seed = 1234)
{
    // Channels draw from one random sequence in turn, so they differ from each other while the
    // whole buffer repeats from call to call.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, peak * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// Pink noise (a sum of three one-pole filtered white noises, flat within half a decibel per
// octave above 20 Hz), independent per channel, scaled to `rmsDb` dBFS RMS.
inline juce::AudioBuffer<float> pinkNoise (int channels, int samples, double rmsDb, juce::int64 seed = 4321)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    double sumOfSquares = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        // The filter states start at zero again for each channel, so no channel carries over
        // another's history.
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            const auto white = 2.0 * random.nextDouble() - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            const auto pink = b0 + b1 + b2 + white * 0.1848;
            buffer.setSample (ch, i, (float) pink);
            sumOfSquares += pink * pink;
        }
    }
    // One RMS is taken across every channel together, so channels are not scaled separately.
    const auto rms = std::sqrt (sumOfSquares / ((double) samples * channels));
    // Gain is target over measured level: with rmsDb of -20 the target is 0.1, and a measured RMS
    // of 0.5 gives a gain of 0.2.
    buffer.applyGain ((float) (juce::Decibels::decibelsToGain (rmsDb) / rms));
    return buffer;
}

inline juce::AudioBuffer<float> sine (int channels, int samples, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int i = 0; i < samples; ++i)
    {
        // The phase is computed from the sample index, so no error builds up over long buffers,
        // and every channel gets the same value.
        const auto value =
            amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, value);
    }
    return buffer;
}

inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;
    // The caller must keep start and length inside the buffer.
    for (int i = start; i < start + length; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return std::sqrt (sum / length);
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) !=
            0)
            return false;
    return true;
}

// The largest difference between two buffers of the same shape, over every channel.
inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Under the test runner, a failed jassert makes the running test fail.
    jassert (a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples());
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}
} // namespace testsignals
