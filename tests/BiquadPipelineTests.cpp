#include "TestSignals.h"
#include "dsp/BiquadPipeline.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Five different filters, so that a stage run with another stage's coefficients or state shows.
std::array<dsp::StereoBiquad::Coefficients, 5> fiveFilters()
{
    constexpr float fs = 96000.0f;
    return { dsp::StereoBiquad::Coefficients (dsp::designLowCut (40.0f, fs)),
             dsp::StereoBiquad::Coefficients (dsp::designPeak (120.0f, 0.7f, 2.0f, fs)),
             dsp::StereoBiquad::Coefficients (dsp::designPeak (900.0f, 1.3f, 0.5f, fs)),
             dsp::StereoBiquad::Coefficients (dsp::designPeak (4000.0f, 0.9f, 1.4f, fs)),
             dsp::StereoBiquad::Coefficients (dsp::designAirShelf (11000.0f, 2.0f, fs)) };
}

// Other filters, for the five above to glide towards.
std::array<dsp::StereoBiquad::Coefficients, 5> fiveOtherFilters()
{
    constexpr float fs = 96000.0f;
    return { dsp::StereoBiquad::Coefficients (dsp::designLowCut (75.0f, fs)),
             dsp::StereoBiquad::Coefficients (dsp::designPeak (60.0f, 2.0f, 3.0f, fs)),
             dsp::StereoBiquad::Coefficients (dsp::designPeak (500.0f, 0.3f, 0.4f, fs)),
             dsp::StereoBiquad::Coefficients (dsp::designPeak (7000.0f, 1.9f, 0.3f, fs)),
             dsp::StereoBiquad::Coefficients (dsp::designAirShelf (15000.0f, 0.4f, fs)) };
}

// Runs the first `numStages` filters over the noise in blocks whose lengths cycle through
// `blockSizes`, once sample by sample through StereoBiquad and once through the pipeline of
// `Lanes`, and expects the same bits out and the same states left. Gliding, the coefficients of
// frame n are those of the first filters plus n steps towards the others.
template <typename Lanes, int numStages, bool gliding = false>
void expectPipelineMatchesThePlainCascade (std::initializer_list<size_t> blockSizes)
{
    SCOPED_TRACE (juce::String (numStages) + " stage(s), " + juce::String (sizeof (Lanes) / sizeof (double)) +
                  " lanes" + (gliding ? ", gliding" : ""));
    constexpr auto count = static_cast<size_t> (numStages);
    const auto coefficients = fiveFilters();
    const auto noise = testsignals::noise (2, 3000);
    std::array<dsp::StereoBiquad::Coefficients, 5> steps;
    std::array<const dsp::StereoBiquad::Coefficients*, count> stepPointers;
    const auto targets = fiveOtherFilters();
    for (size_t k = 0; k < 5; ++k)
    {
        const auto perFrame = 1.0 / noise.getNumSamples();
        steps[k].b0 = (targets[k].b0 - coefficients[k].b0) * perFrame;
        steps[k].b1 = (targets[k].b1 - coefficients[k].b1) * perFrame;
        steps[k].b2 = (targets[k].b2 - coefficients[k].b2) * perFrame;
        steps[k].a1 = (targets[k].a1 - coefficients[k].a1) * perFrame;
        steps[k].a2 = (targets[k].a2 - coefficients[k].a2) * perFrame;
        if (k < count)
            stepPointers[k] = &steps[k];
    }
    const auto coefficientsOfFrame = [&] (size_t k, size_t frame)
    {
        if (!gliding)
            return coefficients[k];
        const auto n = dsp::broadcast<dsp::StereoDouble> ((double) frame);
        auto c = coefficients[k];
        c.b0 += steps[k].b0 * n;
        c.b1 += steps[k].b1 * n;
        c.b2 += steps[k].b2 * n;
        c.a1 += steps[k].a1 * n;
        c.a2 += steps[k].a2 * n;
        return c;
    };
    std::vector<float> input ((size_t) noise.getNumSamples() * 2);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = noise.getSample ((int) (i % 2), (int) (i / 2));

    std::array<dsp::StereoBiquad::State, count> plainStates{}, pipelinedStates{};
    std::array<const dsp::StereoBiquad::Coefficients*, count> coefficientPointers;
    std::array<dsp::StereoBiquad::State*, count> statePointers;
    for (size_t k = 0; k < count; ++k)
    {
        coefficientPointers[k] = &coefficients[k];
        statePointers[k] = &pipelinedStates[k];
    }

    std::vector<float> plain (input.size()), pipelined (input); // the pipeline runs in place
    const auto numFrames = input.size() / 2;
    auto nextSize = blockSizes.begin();
    for (size_t start = 0; start < numFrames;)
    {
        const auto length = std::min (*nextSize, numFrames - start);
        nextSize = std::next (nextSize) == blockSizes.end() ? blockSizes.begin() : std::next (nextSize);

        for (size_t i = start; i < start + length; ++i)
        {
            auto x = dsp::widen (dsp::loadFrame (input.data() + 2 * i));
            for (size_t k = 0; k < count; ++k)
                x = plainStates[k].process (x, coefficientsOfFrame (k, i));
            dsp::storeFrame (plain.data() + 2 * i, dsp::narrow (x));
        }

        auto* frames = pipelined.data() + 2 * start;
        dsp::BiquadPipeline<Lanes, numStages, gliding> pipeline (
            coefficientPointers.data(), statePointers.data(), stepPointers.data(), start);
        pipeline.process (
            length,
            [frames] (size_t i) { return dsp::loadFrame (frames + 2 * i); },
            [frames] (size_t i, dsp::StereoSample y) { dsp::storeFrame (frames + 2 * i, y); });
        pipeline.storeStates (statePointers.data());
        start += length;
    }

    EXPECT_EQ (std::memcmp (plain.data(), pipelined.data(), plain.size() * sizeof (float)), 0);
    for (size_t k = 0; k < count; ++k)
        EXPECT_EQ (std::memcmp (&plainStates[k], &pipelinedStates[k], sizeof (plainStates[k])), 0) << "stage " << k;
}

template <int... stageCounts> void expectEveryLengthMatches (std::initializer_list<size_t> blockSizes)
{
    // Both widths compute the same on any processor; without AVX the four lanes take two steps.
    (expectPipelineMatchesThePlainCascade<dsp::StereoDouble, stageCounts> (blockSizes), ...);
    (expectPipelineMatchesThePlainCascade<dsp::DoubleQuad, stageCounts> (blockSizes), ...);
    (expectPipelineMatchesThePlainCascade<dsp::StereoDouble, stageCounts, true> (blockSizes), ...);
    (expectPipelineMatchesThePlainCascade<dsp::DoubleQuad, stageCounts, true> (blockSizes), ...);
}
} // namespace

TEST (BiquadPipeline, MatchesThePlainCascadeBitForBitHeldStillAndGliding)
{
    // Blocks shorter than the pipeline is deep fill and drain it in the same steps.
    for (const auto& blockSizes : { std::initializer_list<size_t>{ 512 },
                                    std::initializer_list<size_t>{ 1 },
                                    std::initializer_list<size_t>{ 2, 3, 1, 7, 4, 64 } })
        expectEveryLengthMatches<1, 2, 3, 4, 5> (blockSizes);
}
