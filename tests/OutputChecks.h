#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace outputchecks
{
// The first sample that is infinite, NaN or subnormal, as "channel ch, sample i", or empty when
// every sample is a finite normal number or zero.
inline juce::String firstBadSample (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto kind = std::fpclassify (buffer.getSample (ch, i));
            if (kind != FP_NORMAL && kind != FP_ZERO)
                return "channel " + juce::String (ch) + ", sample " + juce::String (i) + ": " +
                       juce::String (buffer.getSample (ch, i));
        }
    return {};
}
} // namespace outputchecks
