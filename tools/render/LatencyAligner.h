#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace render
{
// Lines a processor's output up with its input, sample for sample, also while its latency
// changes during a file (a new oversampling factor): output sample k is the processor's sample
// k + latency, with the latency in force for input sample k. The processor cross-fades from the
// old factor's sound to the new one's; over that fade the two readings are cross-faded as well,
// so that no sample repeats or goes missing with a click. Before the fade every sample is the old
// factor's and after it the new one's, each in its place.
class LatencyAligner
{
public:
    // `fadeLength`: how many samples the processor takes to cross-fade from one factor to another.
    LatencyAligner (int numChannels, int initialLatency, int fadeLength);

    // The processor's next block, and the latency it reported after that block.
    void push (const juce::AudioBuffer<float>& block, int numSamples, int latencyAfterBlock);

    // Aligned samples ready to be taken.
    int available() const noexcept;

    // Takes the next `numSamples` aligned samples (at most available()) into the start of
    // `destination`.
    void pop (juce::AudioBuffer<float>& destination, int numSamples);

private:
    struct Change
    {
        juce::int64 rampStart = 0; // the first output sample whose two readings are faded
        juce::int64 rampLength = 1;
        int from = 0, to = 0;
    };

    const int fadeLength;
    int latency, largestLatency;
    std::vector<Change> changes;               // by the order they happened; the first is long over
    std::vector<std::vector<float>> processed; // the processor's output from its sample `base` on
    juce::int64 base = 0, pushed = 0, popped = 0;
};
} // namespace render
