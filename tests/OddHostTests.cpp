// Hosts that call the processor in unusual but legal ways: any sample rate from 8 kHz to 384 kHz,
// blocks of any length including none and longer than announced, mono or stereo, preparations
// repeated, released or missing. Finite input must always give finite output with no subnormal.
#include "OutputChecks.h"
#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace id = ParameterIds;

namespace
{
// What the host does between blocks, and the lengths of the blocks it sends.
struct Host
{
    const char* what;
    std::function<void (RodarororAudioProcessor&, double sampleRate, int announcedBlock)> prepare;
    std::vector<int> blockSizes;
};

// A processor with every stage on and pushed hard, so that the drive, the resonant bands and the
// oversampling filters all run.
void setEverythingOn (RodarororAudioProcessor& processor, int oversamplingIndex)
{
    for (const auto* sw : { id::driveOn, id::lowCutOn, id::lowOn, id::midOn, id::highOn, id::airOn, id::power })
        processor.valueTreeState->getParameter (sw)->setValueNotifyingHost (1.0f);
    for (const auto* knob : { id::lowGain, id::midGain, id::highGain, id::airGain, id::lowQ, id::driveAmount })
        processor.valueTreeState->getParameter (knob)->setValueNotifyingHost (1.0f);
    processor.valueTreeState->getParameter (id::oversampling)->setValueNotifyingHost ((float) oversamplingIndex / 3.0f);
}

// Noise, then silence, so that the filters' tails decay towards the subnormal range.
juce::AudioBuffer<float> signalFor (int channels, int length, int blockIndex)
{
    if (blockIndex % 2 == 0)
        return testsignals::noise (channels, length, 1.0f, blockIndex);
    juce::AudioBuffer<float> silence (channels, length);
    silence.clear();
    return silence;
}

void runHost (const Host& host, int channels, double sampleRate, int oversamplingIndex)
{
    constexpr int announcedBlock = 64;
    RodarororAudioProcessor processor;
    if (channels == 1)
        processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });
    setEverythingOn (processor, oversamplingIndex);
    host.prepare (processor, sampleRate, announcedBlock);

    juce::MidiBuffer midi;
    for (size_t block = 0; block < host.blockSizes.size(); ++block)
    {
        auto buffer = signalFor (channels, host.blockSizes[block], (int) block);
        processor.processBlock (buffer, midi);
        ASSERT_EQ (outputchecks::firstBadSample (buffer), juce::String())
            << "block " << block << " of " << host.blockSizes[block] << " samples";
    }
}

const std::vector<Host>& hosts()
{
    const auto prepareOnce = [] (RodarororAudioProcessor& p, double rate, int block) { p.prepareToPlay (rate, block); };
    static const std::vector<Host> all{
        { "prepared once; blocks of 0, 1, primes, the announced length and longer",
          prepareOnce,
          { 0, 1, 2, 3, 64, 7, 13, 61, 127, 1031, 0, 64, 4099, 1 } },
        { "prepared twice in a row",
          [] (RodarororAudioProcessor& p, double rate, int block)
          {
              p.prepareToPlay (rate, block);
              p.prepareToPlay (rate, block);
          },
          { 64, 17, 64, 200 } },
        { "released, then processing again",
          [] (RodarororAudioProcessor& p, double rate, int block)
          {
              p.prepareToPlay (rate, block);
              p.releaseResources();
          },
          { 64, 64, 31, 300 } },
        { "prepared at another rate and block size, released, prepared again",
          [] (RodarororAudioProcessor& p, double rate, int block)
          {
              p.prepareToPlay (rate * 2.0, block * 4);
              p.releaseResources();
              p.prepareToPlay (rate, block);
          },
          { 64, 256, 1 } },
        { "never prepared", [] (RodarororAudioProcessor&, double, int) {}, { 300, 1, 64, 1031, 0 } },
        { "never prepared, first block empty", [] (RodarororAudioProcessor&, double, int) {}, { 0, 64, 300 } },
        { "prepared for blocks of 0 samples",
          [] (RodarororAudioProcessor& p, double rate, int) { p.prepareToPlay (rate, 0); },
          { 0, 64, 5 } },
    };
    return all;
}
} // namespace

TEST (OddHost, EveryRateLayoutAndOversamplingGivesFiniteNormalOutput)
{
    for (const auto sampleRate : { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        for (const auto channels : { 1, 2 })
            for (int oversamplingIndex = 0; oversamplingIndex < 4; ++oversamplingIndex)
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (channels) + " channel(s), os " +
                              juce::String (oversamplingIndex));
                runHost (hosts().front(), channels, sampleRate, oversamplingIndex);
            }
}

TEST (OddHost, EveryPreparationSequenceGivesFiniteNormalOutput)
{
    for (const auto& host : hosts())
        for (const auto sampleRate : { 8000.0, 384000.0 })
            for (const auto channels : { 1, 2 })
                for (const auto oversamplingIndex : { 0, 3 })
                {
                    SCOPED_TRACE (juce::String (host.what) + ", " + juce::String (sampleRate) + " Hz, " +
                                  juce::String (channels) + " channel(s), os " + juce::String (oversamplingIndex));
                    runHost (host, channels, sampleRate, oversamplingIndex);
                }
}

TEST (OddHost, AnOversamplingChangeAfterEmptyOrShortBlocksKeepsProcessing)
{
    // The oversampling switch re-selects the factor inside processBlock; blocks of every length
    // around it must still be processed whole.
    RodarororAudioProcessor processor;
    setEverythingOn (processor, 0);
    processor.prepareToPlay (44100.0, 32);
    juce::MidiBuffer midi;
    for (int round = 0; round < 8; ++round)
    {
        processor.valueTreeState->getParameter (id::oversampling)->setValueNotifyingHost ((float) (round % 4) / 3.0f);
        for (const auto length : { 0, 1, 32, 97 })
        {
            auto buffer = testsignals::noise (2, length, 1.0f, round);
            processor.processBlock (buffer, midi);
            ASSERT_EQ (outputchecks::firstBadSample (buffer), juce::String()) << "round " << round << ", " << length;
        }
    }
}
