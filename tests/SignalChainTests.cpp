#include "ReferenceChain.h"
#include "TestSignals.h"
#include "dsp/SignalChain.h"

#include <gtest/gtest.h>

namespace
{
dsp::ChainSettings everyStageOn()
{
    dsp::ChainSettings s;
    s.inputGainDb = 3.0f;
    s.outputGainDb = -2.0f;
    s.mixPercent = 70.0f;
    s.lowCutOn = true;
    s.lowCutFrequency = 45.0f;
    s.low = { 100.0f, 0.7f, 6.0f, true };
    s.mid = { 800.0f, 1.0f, -6.0f, true };
    s.high = { 3000.0f, 1.0f, 3.0f, true };
    s.air = { 10000.0f, 0.9f, 6.0f, true };
    s.driveOn = true;
    s.driveAmount = 1.4f;
    return s;
}

struct Mode
{
    const char* name;
    dsp::ChainSettings settings;
};

std::vector<Mode> modes()
{
    std::vector<Mode> result;
    dsp::ChainSettings plain;
    result.push_back ({ "defaults", plain });
    for (int os = 0; os < 4; ++os)
    {
        auto s = everyStageOn();
        s.oversamplingIndex = os;
        result.push_back ({ "all stages, drive A post", s });
        s.drivePostEq = false;
        s.driveTypeB = true;
        result.push_back ({ "all stages, drive B pre", s });
    }
    auto some = everyStageOn();
    some.mid.on = false;
    some.lowCutOn = false;
    some.driveOn = false;
    some.mixPercent = 0.0f;
    result.push_back ({ "some stages off, dry only", some });
    return result;
}

// Runs `blocks` of the input through a chain in blocks of `blockSize`, changing the settings
// with `change` before each block.
template <typename Chain>
juce::AudioBuffer<float> run (Chain& chain,
                              const juce::AudioBuffer<float>& input,
                              int blockSize,
                              const std::function<dsp::ChainSettings (int)>& settingsAt)
{
    juce::AudioBuffer<float> output (input);
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
        chain.process (block, settingsAt (start));
    }
    return output;
}
} // namespace

namespace
{
// Every mode, mono and stereo, through our chain and the plain one, with the settings `vary`
// makes of the mode's own for the block starting at a sample: bit-identical, but for the faster
// arctangent after the EQ.
void expectEveryModeMatchesThePlainChain (
    const std::function<dsp::ChainSettings (const dsp::ChainSettings&, int)>& vary)
{
    for (const auto& mode : modes())
        for (const auto channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (mode.name) + ", os " + juce::String (mode.settings.oversamplingIndex) + ", " +
                          juce::String (channels) + " channel(s)");
            const auto input = testsignals::noise (channels, 4096);
            dsp::SignalChain engine;
            ReferenceChain reference;
            engine.prepare (48000.0, 512, channels, mode.settings.oversamplingIndex);
            reference.prepare (48000.0, 512, channels, mode.settings.oversamplingIndex);

            const auto settingsAt = [&mode, &vary] (int start) { return vary (mode.settings, start); };
            const auto ours = run (engine, input, 512, settingsAt);
            const auto plain = run (reference, input, 512, settingsAt);
            if (!mode.settings.driveOn || !mode.settings.drivePostEq)
                EXPECT_TRUE (testsignals::identical (ours, plain));
            else
                EXPECT_LT (testsignals::largestDifference (ours, plain), 1e-6f);
        }
}
} // namespace

TEST (SignalChain, MatchesThePlainStageByStageChainBitForBitWhileTheGainsRamp)
{
    // The gains and the mix move between blocks, so their ramps, retargeted in flight, are
    // covered too. (Moving filter settings glide, which the plain chain does not.)
    expectEveryModeMatchesThePlainChain (
        [] (const dsp::ChainSettings& settings, int start)
        {
            auto s = settings;
            s.inputGainDb += (float) (start / 512) * 0.7f;
            s.outputGainDb -= (float) (start / 768) * 1.1f;
            s.mixPercent = std::min (100.0f, s.mixPercent + (float) (start / 1024) * 5.0f);
            return s;
        });
}

TEST (SignalChain, MatchesThePlainChainBitForBitOnceTheRampsHaveSettled)
{
    // Settings that hold still: after the first 20 ms every gain is steady, which the engine
    // takes once per slice instead of sample by sample.
    expectEveryModeMatchesThePlainChain ([] (const dsp::ChainSettings& settings, int) { return settings; });
}

TEST (SignalChain, OutputDoesNotDependOnHowTheSignalIsCutIntoBlocks)
{
    // The change lands on a sample position that every block size below has as a block start.
    constexpr int changeAt = 4096 * 7;
    const auto input = testsignals::noise (2, changeAt * 2);
    const auto settingsAt = [] (int start)
    {
        auto s = everyStageOn();
        s.oversamplingIndex = 2;
        if (start >= changeAt)
        {
            s.inputGainDb = -4.0f;
            s.high.gainDb = -8.0f;
        }
        return s;
    };

    std::vector<juce::AudioBuffer<float>> outputs;
    for (const auto blockSize : { 1, 7, 512, 4096 })
    {
        dsp::SignalChain engine;
        engine.prepare (48000.0, 512, 2, 2); // 4096-sample blocks are processed in slices
        outputs.push_back (run (engine, input, blockSize, settingsAt));
    }
    // The framework's half-band filters flush states below 1e-8 to zero at the end of every
    // block, so during the fade-in from silence the block size leaves traces far below audibility.
    for (size_t i = 1; i < outputs.size(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < outputs[0].getNumSamples(); ++k)
                ASSERT_NEAR (outputs[0].getSample (ch, k), outputs[i].getSample (ch, k), 1e-7f)
                    << "block size variant " << i << ", channel " << ch << ", sample " << k;
}

TEST (SignalChain, ReportsTheOversamplersIntegerLatencyAtAnyRate)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const int expected[] = { 0, 3, 4, 4 };
        for (int index = 0; index < 4; ++index)
        {
            dsp::SignalChain engine;
            engine.prepare (sampleRate, 128, 2, index);
            EXPECT_EQ (engine.getLatencySamples(), expected[index]) << sampleRate << " Hz, index " << index;
            EXPECT_EQ (engine.getOversamplingFactor(), 1 << index);
        }
    }
}

TEST (SignalChain, ZeroLengthBlocksDoNothing)
{
    dsp::SignalChain engine;
    engine.prepare (48000.0, 64, 2, 1);
    juce::AudioBuffer<float> empty (2, 0);
    engine.process (empty, everyStageOn());
    auto block = testsignals::noise (2, 64);
    engine.process (block, everyStageOn());
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (std::isfinite (block.getSample (0, i)));
}
