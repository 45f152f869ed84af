#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace dsp
{
// Delays the untouched signal by the latency the processor reports, so that a bypassed instance
// stays in time with the tracks the host has moved to compensate for it. It hears every block,
// processed or not, so that switching either way continues from the right samples, and it keeps
// the most recent input for a chain that starts again to settle on.
class BypassDelay
{
public:
    // Longer than any latency the oversamplers report.
    static constexpr int maximumDelay = 8;
    // How much of the most recent input is kept.
    static constexpr int historyLength = 64;

    // Allocates; call it off the audio thread. The history starts silent.
    void prepare (int numChannels) { history.assign (static_cast<size_t> (juce::jmax (0, numChannels)), {}); }

    // Remembers the block's input for a later delayed block.
    void remember (const juce::dsp::AudioBlock<const float>& block) noexcept
    {
        for (size_t channel = 0; channel < channelsOf (block); ++channel)
            remember (history[channel], block.getChannelPointer (channel), static_cast<int> (block.getNumSamples()));
    }

    // Replaces the block by its input delayed by `delaySamples` (at most maximumDelay), bit for
    // bit, and remembers the input. With no delay the block is left as it is.
    void process (const juce::dsp::AudioBlock<float>& block, int delaySamples) noexcept
    {
        jassert (delaySamples >= 0 && delaySamples <= maximumDelay);
        const auto delay = juce::jlimit (0, maximumDelay, delaySamples);
        const auto numSamples = static_cast<int> (block.getNumSamples());

        for (size_t channel = 0; channel < channelsOf (block); ++channel)
        {
            auto* samples = block.getChannelPointer (channel);
            auto& past = history[channel];
            // Only the last maximumDelay samples of the history can come out in this block.
            std::array<float, maximumDelay> before;
            std::copy (past.end() - maximumDelay, past.end(), before.begin());
            remember (past, samples, numSamples);

            for (int i = numSamples - 1; i >= delay; --i)
                samples[i] = samples[i - delay];
            for (int i = 0; i < juce::jmin (delay, numSamples); ++i)
                samples[i] = before[static_cast<size_t> (maximumDelay - delay + i)];
        }
    }

    // The last historyLength input samples of a channel, oldest first; silence before the first.
    const float* recentInput (int channel) const noexcept { return history[static_cast<size_t> (channel)].data(); }
    int getNumChannels() const noexcept { return static_cast<int> (history.size()); }

private:
    using History = std::array<float, historyLength>; // oldest first

    template <typename Block> size_t channelsOf (const Block& block) const noexcept
    {
        return juce::jmin (history.size(), block.getNumChannels());
    }

    static void remember (History& past, const float* samples, int numSamples) noexcept
    {
        const auto fromBlock = juce::jmin (numSamples, historyLength);
        const auto kept = historyLength - fromBlock;
        std::copy (past.end() - kept, past.end(), past.begin());
        std::copy (samples + numSamples - fromBlock, samples + numSamples, past.begin() + kept);
    }

    std::vector<History> history;
};
} // namespace dsp
