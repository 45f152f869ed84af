#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace dsp
{
// Delays the untouched signal by the latency the processor reports, so that a bypassed instance
// stays in time with the tracks the host has moved to compensate for it. It hears every block,
// processed or not, so that switching either way continues from the right samples.
class BypassDelay
{
public:
    // Longer than any latency the oversamplers report.
    static constexpr int maximumDelay = 8;

    // Allocates; call it off the audio thread. The history starts silent.
    void prepare (int numChannels) { history.assign (static_cast<size_t> (juce::jmax (0, numChannels)), {}); }

    // Remembers the block's input for a later delayed block.
    void remember (const juce::AudioBuffer<float>& buffer) noexcept
    {
        for (size_t channel = 0; channel < channelsOf (buffer); ++channel)
            remember (history[channel], buffer.getReadPointer (static_cast<int> (channel)), buffer.getNumSamples());
    }

    // Replaces the block by its input delayed by `delaySamples` (at most maximumDelay), bit for
    // bit, and remembers the input. With no delay the block is left as it is.
    void process (juce::AudioBuffer<float>& buffer, int delaySamples) noexcept
    {
        jassert (delaySamples >= 0 && delaySamples <= maximumDelay);
        const auto delay = juce::jlimit (0, maximumDelay, delaySamples);
        const auto numSamples = buffer.getNumSamples();

        for (size_t channel = 0; channel < channelsOf (buffer); ++channel)
        {
            auto* samples = buffer.getWritePointer (static_cast<int> (channel));
            auto& past = history[channel];
            const auto before = past;
            remember (past, samples, numSamples);

            for (int i = numSamples - 1; i >= delay; --i)
                samples[i] = samples[i - delay];
            for (int i = 0; i < juce::jmin (delay, numSamples); ++i)
                samples[i] = before[static_cast<size_t> (maximumDelay - delay + i)];
        }
    }

private:
    using History = std::array<float, maximumDelay>; // oldest first

    size_t channelsOf (const juce::AudioBuffer<float>& buffer) const noexcept
    {
        return juce::jmin (history.size(), static_cast<size_t> (juce::jmax (0, buffer.getNumChannels())));
    }

    static void remember (History& past, const float* samples, int numSamples) noexcept
    {
        const auto fromBlock = juce::jmin (numSamples, maximumDelay);
        const auto kept = maximumDelay - fromBlock;
        std::copy (past.end() - kept, past.end(), past.begin());
        std::copy (samples + numSamples - fromBlock, samples + numSamples, past.begin() + kept);
    }

    std::vector<History> history;
};
} // namespace dsp
