#pragma once

#include "StereoSample.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace dsp
{
// Up- and down-sampling by 1, 2, 4 or 8 through the framework's half-band polyphase IIR stages
// (juce::dsp::Oversampling at maximum quality with fractional latency), bit for bit: the same
// coefficients from the same design, and per channel the same float operations in the same order.
// What differs is the arrangement: the left and right channels of a stage's direct branch and of
// its delayed branch share one register, allpass by allpass; the stages run frame by frame
// together, so that one stage's recursion need not wait for another's, and their states stay in
// registers for a whole block instead of going through memory on every sample.
//
// Mono or stereo. A stereo oversampler given a mono block runs its right channel on silence.
class PolyphaseOversampler
{
public:
    static constexpr int maxFactorExponent = 3;

    // Designs the stages for 2^factorExponent and sizes the buffers for blocks of up to
    // `maximumHostSamples`. Allocates; call it off the audio thread.
    void prepare (int factorExponent, int numChannels, size_t maximumHostSamples);

    // Clears every filter state, as the framework's reset() does.
    void reset() noexcept;

    int getFactor() const noexcept { return 1 << numStages; }
    int getNumChannels() const noexcept { return numPreparedChannels; }

    // The framework's own figure for these stages, in host samples.
    float getLatencyInSamples() const noexcept { return latency; }

    // Up-samples the block (its first one or two channels) and returns the result as interleaved
    // left/right frames at the oversampled rate, getFactor() of them per host sample; the right
    // lane of a mono block holds silence. The caller may process the frames in place before
    // handing them back through processSamplesDown().
    float* processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    // Down-samples the frames of the last processSamplesUp() into the block, which must be as
    // long as that one was.
    void processSamplesDown (const juce::dsp::AudioBlock<float>& output) noexcept;

private:
    // The number of allpasses per stage, up and down, that the framework's maximum-quality design
    // gives; the kernels are built for these lengths, and prepare() checks the design against them.
    static constexpr std::array<int, maxFactorExponent> upsamplingLengths{ 7, 5, 4 };
    static constexpr std::array<int, maxFactorExponent> downsamplingLengths{ 6, 4, 3 };

    static constexpr int maxAllpassPairs = 4;

    // One direction of one 2x stage. Pair p holds the direct branch's p-th allpass in lanes 0-1
    // (left, right) and the delayed branch's p-th in lanes 2-3. The direct branch has one more
    // allpass when the count is odd; its last pair then has no delayed partner.
    struct AllpassCascade
    {
        int numAllpasses = 0;
        std::array<StereoSample, maxAllpassPairs> alphas{};
        std::array<StereoSample, maxAllpassPairs> states{};

        void assign (const juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& design);
        void snapStatesToZero() noexcept;
    };

    struct Stage
    {
        AllpassCascade up, down;
        // The delayed branch's last output, in lanes 0-1, waiting for the next direct one.
        StereoSample downDelay{};
    };

    std::array<Stage, maxFactorExponent> stages;
    int numStages = 0;
    int numPreparedChannels = 0;
    float latency = 0.0f;

    // Interleaved left/right frames at the host rate and at the oversampled rate.
    std::vector<float> hostFrames, oversampledFrames;
};
} // namespace dsp
