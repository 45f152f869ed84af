#include "LatencyAligner.h"

#include <algorithm>

namespace render
{
LatencyAligner::LatencyAligner (int numChannels, int initialLatency, int fade)
    : fadeLength (juce::jmax (1, fade))
    , latency (initialLatency)
    , largestLatency (initialLatency)
    , changes{ { 0, 1, initialLatency, initialLatency } }
    , processed (static_cast<size_t> (numChannels))
{
}

void LatencyAligner::push (const juce::AudioBuffer<float>& block, int numSamples, int latencyAfterBlock)
{
    if (latencyAfterBlock != latency)
    {
        // The processor takes up a new factor at the start of a block and fades to it: the old
        // reading holds up to the last output sample made wholly by the old factor, the new one
        // from the first made wholly by the new.
        const auto changeAt = pushed;
        const auto rampStart = changeAt - latency; // never before `popped`: see available()
        const auto rampEnd = changeAt + fadeLength - latencyAfterBlock;
        changes.push_back (
            { rampStart, juce::jmax ((juce::int64) 1, rampEnd - rampStart), latency, latencyAfterBlock });
        latency = latencyAfterBlock;
        largestLatency = juce::jmax (largestLatency, latency);
    }
    for (size_t channel = 0; channel < processed.size(); ++channel)
    {
        const auto* samples = block.getReadPointer ((int) channel);
        processed[channel].insert (processed[channel].end(), samples, samples + numSamples);
    }
    pushed += numSamples;
}

int LatencyAligner::available() const noexcept
{
    // Every reading of an output sample handed out lies before `pushed`, whatever the latency.
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) 1 << 30, pushed - largestLatency - popped);
}

void LatencyAligner::pop (juce::AudioBuffer<float>& destination, int numSamples)
{
    jassert (numSamples <= available());
    const auto end = popped + numSamples;
    for (auto k = popped; k < end;)
    {
        // The latest change whose fade has begun at k, and where the next one begins.
        auto change = changes.end() - 1;
        auto segmentEnd = end;
        for (; change != changes.begin() && change->rampStart > k; --change)
            segmentEnd = std::min (segmentEnd, change->rampStart);
        const auto rampEnd = change->rampStart + change->rampLength;
        if (k < rampEnd)
            segmentEnd = std::min (segmentEnd, rampEnd);

        const auto count = (int) (segmentEnd - k);
        const auto at = (int) (k - popped);
        for (size_t channel = 0; channel < processed.size(); ++channel)
        {
            const auto* before = processed[channel].data() + (k + change->from - base);
            const auto* after = processed[channel].data() + (k + change->to - base);
            auto* out = destination.getWritePointer ((int) channel, at);
            if (k >= rampEnd)
            {
                std::copy (after, after + count, out);
                continue;
            }
            for (int i = 0; i < count; ++i)
            {
                const auto toNew = (float) ((double) (k + i - change->rampStart) / (double) change->rampLength);
                out[i] = before[i] + toNew * (after[i] - before[i]);
            }
        }
        k = segmentEnd;
    }
    popped = end;

    // Nothing before the next output sample is read again, and a change is over once a later
    // one's fade has ended.
    for (auto& channel : processed)
        channel.erase (channel.begin(), channel.begin() + (std::ptrdiff_t) (popped - base));
    base = popped;
    while (changes.size() > 1 && changes[1].rampStart + changes[1].rampLength <= popped)
        changes.erase (changes.begin());
}
} // namespace render
