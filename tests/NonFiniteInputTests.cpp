// One bad sample from upstream must not silence the track for good, and nothing we send on is
// ever infinite or NaN.
#include "OutputChecks.h"
#include "ParameterIds.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <limits>

namespace id = ParameterIds;

namespace
{
enum class Drive
{
    off,
    beforeEq,
    afterEq
};

struct BadSampleCase
{
    int oversampling;
    Drive drive;
    int channel;
};

void configure (ProcessorHarness& h, const BadSampleCase& c)
{
    h.set ({ { id::oversampling, (float) c.oversampling },
             { id::driveOn, c.drive == Drive::off ? 0.0f : 1.0f },
             { id::drivePostEq, c.drive == Drive::afterEq ? 1.0f : 0.0f },
             { id::driveAmount, 1.6f },
             { id::lowCutOn, 1.0f },
             { id::lowGain, 6.0f },
             { id::midGain, -4.0f },
             { id::airGain, 5.0f } });
    h.processor.prepareToPlay (48000.0, 512);
}

class BadInputSamples : public ::testing::TestWithParam<BadSampleCase>
{
};
} // namespace

// The bad samples are taken as silence on their way in: the output is exactly that of the same
// input with silence in their place, from the first sample to the last.
TEST_P (BadInputSamples, AreTakenAsSilence)
{
    const auto badCase = GetParam();
    const auto clean = testsignals::noise (2, 24000, 0.5f, 3);
    auto cleanWithGaps = clean;
    auto damaged = clean;
    const std::pair<int, float> bad[] = { { 1000, std::numeric_limits<float>::quiet_NaN() },
                                          { 2000, std::numeric_limits<float>::infinity() },
                                          { 2001, -std::numeric_limits<float>::infinity() },
                                          { 9000, -std::numeric_limits<float>::quiet_NaN() } };
    for (const auto& [index, value] : bad)
    {
        damaged.setSample (badCase.channel, index, value);
        cleanWithGaps.setSample (badCase.channel, index, 0.0f);
    }

    ProcessorHarness withBadSamples, reference;
    configure (withBadSamples, badCase);
    configure (reference, badCase);
    withBadSamples.process (damaged, 512);
    reference.process (cleanWithGaps, 512);

    EXPECT_EQ (outputchecks::firstBadSample (damaged), juce::String());
    EXPECT_TRUE (testsignals::identical (damaged, cleanWithGaps));
}

namespace
{
std::string nameOf (const ::testing::TestParamInfo<BadSampleCase>& info)
{
    const char* drives[] = { "DriveOff", "DriveBeforeEq", "DriveAfterEq" };
    return std::to_string (1 << info.param.oversampling) + "x" + drives[(int) info.param.drive] + "Channel" +
           std::to_string (info.param.channel);
}

std::vector<BadSampleCase> everyFactorDrivePositionAndChannel()
{
    std::vector<BadSampleCase> cases;
    for (int oversampling = 0; oversampling < 4; ++oversampling)
        for (auto drive : { Drive::off, Drive::beforeEq, Drive::afterEq })
            for (int channel = 0; channel < 2; ++channel)
                cases.push_back ({ oversampling, drive, channel });
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P (EveryFactorDrivePositionAndChannel,
                          BadInputSamples,
                          ::testing::ValuesIn (everyFactorDrivePositionAndChannel()),
                          nameOf);

// Finite input can still overflow: +24 dB of input gain on a sample near the largest float. The
// histories that overflow start afresh, nothing non-finite comes out, and the track plays on at
// the level it has with silence in the overflowing sample's place. (Sample for sample it cannot
// come back: restarted low bands settle onto other last bits, which they magnify.)
TEST (BadInputSamples, AnOverflowStartsTheHistoriesAfresh)
{
    for (const int oversampling : { 0, 3 })
    {
        const auto clean = testsignals::sine (2, 48000, 440.0, 48000.0, 0.25f);
        auto overflowing = clean;
        auto reference = clean;
        overflowing.setSample (0, 3000, std::numeric_limits<float>::max() / 2.0f);
        reference.setSample (0, 3000, 0.0f);

        const BadSampleCase settings{ oversampling, Drive::off, 0 };
        ProcessorHarness withOverflow, withSilence;
        configure (withOverflow, settings);
        configure (withSilence, settings);
        withOverflow.set (id::inputGain, 24.0f);
        withSilence.set (id::inputGain, 24.0f);
        withOverflow.process (overflowing, 512);
        withSilence.process (reference, 512);

        EXPECT_EQ (outputchecks::firstBadSample (overflowing), juce::String()) << oversampling;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto levelDb = [ch] (const juce::AudioBuffer<float>& buffer, int start)
            { return juce::Decibels::gainToDecibels (testsignals::rms (buffer, ch, start, 2400)); };
            // The slice after the one that overflowed plays again.
            EXPECT_NEAR (levelDb (overflowing, 4096), levelDb (reference, 4096), 0.5);
            EXPECT_NEAR (levelDb (overflowing, 24000), levelDb (reference, 24000), 0.01);
        }
    }
}
