#include "ParameterIds.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace id = ParameterIds;

namespace
{
// All four bands off: with the mix at 100 % and os off the chain is a plain gain stage.
void bandsOff (ProcessorHarness& h)
{
    h.set ({ { id::lowOn, 0 }, { id::midOn, 0 }, { id::highOn, 0 }, { id::airOn, 0 } });
}

// Gain in dB of a -20 dBFS sine after the processor, measured once the start has settled.
double measuredGainDb (ProcessorHarness& h, double frequency, double sampleRate = 48000.0)
{
    const int length = (int) sampleRate;
    auto buffer = testsignals::sine (2, length, frequency, sampleRate, 0.1f);
    h.process (buffer, 512);
    const auto settled = length / 2;
    const auto inputRms = 0.1 / std::sqrt (2.0);
    return juce::Decibels::gainToDecibels (testsignals::rms (buffer, 0, settled, length - settled) / inputRms);
}
} // namespace

TEST (Processing, PowerOffFadesToTheUntouchedSignalThenPassesItThroughBitForBit)
{
    ProcessorHarness h;
    h.set ({ { id::inputGain, 12.0f }, { id::oversampling, 2.0f }, { id::driveOn, 1.0f } });
    auto warmUp = testsignals::noise (2, 512);
    h.process (warmUp, 512);
    h.set (id::outputGain, -20.0f); // starts a ramp that power-off must not advance
    h.set (id::power, 0.0f);

    const auto input = testsignals::noise (2, 2048, 0.9f, 99);
    auto output = input;
    h.process (output, 512);
    EXPECT_EQ (h.processor.getLatencySamples(), 4); // still the 4x latency

    // Once the 10 ms fade is over: untouched, only as late as the latency says.
    constexpr int fadeLength = 480;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = fadeLength; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - 4)) << "channel " << ch << ", sample " << i;
    // Before that the processed sound (the input 12 dB louder, driven) gives way to it.
    EXPECT_GT (std::abs (output.getSample (0, 10) - input.getSample (0, 6)), 1e-3f);
}

// A fresh instance is at its settings from the first sample: an audio editor processes every
// selection with one, and an offline render must not lose the first transient to a fade-in. Its
// output is that of an instance that had been running on silence before the tone, whose gains
// had long arrived: at 1x the input itself, and with oversampling the input through the
// oversampler, whose own error on this tone (measured against the input moved by the reported
// latency) is stated below: its half-band filters do not delay a 440 Hz tone by a whole number
// of samples, which leaves 0.0054 of this 0.25 tone at 2x, 0.0082 at 4x and 0.0084 at 8x.
TEST (Processing, AFreshInstanceIsAtItsSettingsFromTheFirstSample)
{
    struct Case
    {
        double sampleRate;
        int oversampling;
        float oversamplerError;
    };
    for (const auto& c : { Case{ 44100.0, 0, 1e-6f },
                           Case{ 48000.0, 0, 1e-6f },
                           Case{ 44100.0, 1, 0.01f },
                           Case{ 48000.0, 2, 0.01f },
                           Case{ 96000.0, 3, 0.01f },
                           Case{ 192000.0, 3, 0.01f } })
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, factor index " + juce::String (c.oversampling));
        const auto toneLength = (int) (c.sampleRate * 0.05);
        const auto tone = testsignals::sine (2, toneLength, 440.0, c.sampleRate, 0.25f);

        ProcessorHarness fresh (2, c.sampleRate);
        fresh.set (id::oversampling, (float) c.oversampling);
        auto output = tone;
        fresh.process (output, 512);

        ProcessorHarness warmed (2, c.sampleRate);
        warmed.set (id::oversampling, (float) c.oversampling);
        juce::AudioBuffer<float> silenceThenTone (2, 4096 + toneLength);
        silenceThenTone.clear();
        for (int ch = 0; ch < 2; ++ch)
            silenceThenTone.copyFrom (ch, 4096, tone, ch, 0, toneLength);
        warmed.process (silenceThenTone, 512);
        juce::AudioBuffer<float> warmedOutput (2, toneLength);
        for (int ch = 0; ch < 2; ++ch)
            warmedOutput.copyFrom (ch, 0, silenceThenTone, ch, 4096, toneLength);
        EXPECT_LE (testsignals::largestDifference (output, warmedOutput), 1e-6f);

        const auto latency = fresh.processor.getLatencySamples();
        float largestError = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i + latency < toneLength; ++i)
                largestError =
                    std::max (largestError, std::abs (output.getSample (ch, i + latency) - tone.getSample (ch, i)));
        EXPECT_LE (largestError, c.oversamplerError);
    }
}

TEST (Processing, AFreshInstanceStartsAtItsGainsAndMixWhileLaterChangesStillRamp)
{
    ProcessorHarness h;
    bandsOff (h);
    h.set ({ { id::inputGain, 6.0f }, { id::outputGain, -12.0f }, { id::mix, 50.0f } });
    const auto input = testsignals::noise (2, 1024);
    auto output = input;
    h.process (output, 512);
    const auto gain = juce::Decibels::decibelsToGain (-6.0f);
    for (int i = 0; i < 1024; i += 31)
        ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i) * gain, 1e-6f) << "sample " << i;

    // A change after the start still takes its 20 ms.
    h.set (id::outputGain, 0.0f);
    auto next = testsignals::noise (2, 1024, 0.5f, 77);
    const auto nextInput = next;
    h.process (next, 512);
    EXPECT_NEAR (next.getSample (0, 0), nextInput.getSample (0, 0) * gain, 1e-4f);
    EXPECT_NEAR (
        next.getSample (0, 1020), nextInput.getSample (0, 1020) * juce::Decibels::decibelsToGain (6.0f), 1e-5f);
}

TEST (Processing, AGainChangeRampsSmoothlyOverTwentyMillisecondsFromTheNextBlock)
{
    ProcessorHarness h;
    bandsOff (h);
    juce::AudioBuffer<float> settle (2, 2048);
    settle.clear();
    h.process (settle, 512);

    h.set (id::outputGain, -6.0f);
    juce::AudioBuffer<float> ones (2, 1536);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 1536);
    h.process (ones, 512);

    // An S-shaped path: it leaves 1 and reaches the target at rest, halfway at 10 ms.
    const auto target = juce::Decibels::decibelsToGain (-6.0f);
    const auto smoothStep = [] (float x) { return x * x * (3.0f - 2.0f * x); };
    for (const auto i : { 0, 120, 240, 479, 720, 900 })
        EXPECT_NEAR (ones.getSample (1, i), 1.0f + (target - 1.0f) * smoothStep ((float) (i + 1) / 960.0f), 1e-5f) << i;
    for (const auto i : { 959, 1200, 1535 })
        EXPECT_EQ (ones.getSample (1, i), target) << i;
    EXPECT_LT (std::abs (ones.getSample (1, 1) - ones.getSample (1, 0)), 1e-5f);
    EXPECT_LT (std::abs (ones.getSample (1, 959) - ones.getSample (1, 958)), 1e-5f);
}

TEST (Processing, BandsAndLowCutHaveTheirGainAtTheirFrequencyAtEveryFactor)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<const char*, float>> settings;
        double probe, expectedDb, tolerance, toleranceAt8x;
    };
    const Case cases[] = {
        { "low +6 dB at 100 Hz",
          { { id::lowFrequency, 100 }, { id::lowGain, 6 }, { id::lowQ, 0.7f } },
          100.0,
          6.0,
          0.05,
          0.05 },
        { "mid -6 dB at 800 Hz",
          { { id::midFrequency, 800 }, { id::midGain, -6 }, { id::midQ, 1 } },
          800.0,
          -6.0,
          0.05,
          0.05 },
        { "high +3 dB at 3 kHz",
          { { id::highFrequency, 3000 }, { id::highGain, 3 }, { id::highQ, 1 } },
          3000.0,
          3.0,
          0.05,
          0.05 },
        { "air +10 dB well above 8 kHz", { { id::airFrequency, 8000 }, { id::airGain, 10 } }, 18000.0, 10.0, 0.8, 0.8 },
        // Single-precision coefficients place a 30 Hz corner less exactly at 384 kHz.
        { "low cut -3 dB at 30 Hz", { { id::lowCutOn, 1 }, { id::lowCutFrequency, 30 } }, 30.0, -3.01, 0.1, 0.6 },
        { "low cut passes 1 kHz", { { id::lowCutOn, 1 }, { id::lowCutFrequency, 80 } }, 1000.0, 0.0, 0.05, 0.05 },
        { "switched-off band does nothing",
          { { id::midGain, 10 }, { id::midFrequency, 500 }, { id::midOn, 0 } },
          500.0,
          0.0,
          0.05,
          0.05 },
    };
    for (const auto& c : cases)
        for (const auto os : { 0.0f, 3.0f })
        {
            SCOPED_TRACE (juce::String (c.what) + (os > 0 ? " at 8x" : " at 1x"));
            ProcessorHarness h;
            h.set (id::oversampling, os);
            h.set (c.settings);
            EXPECT_NEAR (measuredGainDb (h, c.probe), c.expectedDb, os > 0 ? c.toleranceAt8x : c.tolerance);
        }
}

TEST (Processing, DriveSeesTheFilteredSignalOnlyInThePostPosition)
{
    // A 10 dB cut before a drive gives a different level from the same cut after it.
    const auto levelWith = [] (float postEq)
    {
        ProcessorHarness h;
        h.set ({ { id::driveOn, 1 },
                 { id::driveType, 1 },
                 { id::driveAmount, 2 },
                 { id::drivePostEq, postEq },
                 { id::midFrequency, 500 },
                 { id::midGain, -10 },
                 { id::midQ, 0.2f } });
        auto buffer = testsignals::sine (2, 48000, 500.0, 48000.0, 0.9f);
        h.process (buffer, 512);
        return testsignals::rms (buffer, 0, 24000, 24000);
    };
    const auto pre = levelWith (0.0f), post = levelWith (1.0f);
    // Pre: the drive squashes the loud sine, then the band cuts it by 10 dB.
    // Post: the band cuts first, so the drive works on a quieter, less squashed signal.
    EXPECT_LT (pre, 0.12);
    EXPECT_GT (post, pre * 1.3);
}

TEST (Processing, OversamplingChangesReportTheNewLatencyInTheSameBlock)
{
    // Blocks longer than the 10 ms cross-fade from one factor to the next, so every change is
    // taken up in the block that sees it.
    ProcessorHarness h (2, 44100.0, 512);
    const int expected[] = { 0, 3, 4, 4, 0 };
    const float choices[] = { 0, 1, 2, 3, 0 };
    for (int step = 0; step < 5; ++step)
    {
        h.set (id::oversampling, choices[step]);
        auto buffer = testsignals::noise (2, 512);
        h.process (buffer, 512);
        EXPECT_EQ (h.processor.getLatencySamples(), expected[step]);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (1, i)));
    }
}

TEST (Processing, MonoUsesTheLeftChannelsChainAlone)
{
    ProcessorHarness stereo (2), mono (1);
    for (auto* h : { &stereo, &mono })
        h->set ({ { id::oversampling, 1 },
                  { id::driveOn, 1 },
                  { id::lowCutOn, 1 },
                  { id::lowGain, 5 },
                  { id::airGain, -4 } });
    auto left = testsignals::noise (2, 4096);
    juce::AudioBuffer<float> monoBuffer (1, 4096);
    monoBuffer.copyFrom (0, 0, left, 0, 0, 4096);
    stereo.process (left, 512);
    mono.process (monoBuffer, 512);
    EXPECT_EQ (std::memcmp (monoBuffer.getReadPointer (0), left.getReadPointer (0), 4096 * sizeof (float)), 0);
}
