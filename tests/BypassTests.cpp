// A bypassed instance, by its power switch or by the host, stays in time with the rest of the
// session: the host delays every other track by the latency we report.
#include "ParameterIds.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <complex>

namespace id = ParameterIds;

namespace
{
enum class Mode
{
    processing,
    powerOff,
    hostBypass
};

void processBlock (RodarororAudioProcessor& processor, juce::AudioBuffer<float>& block, Mode mode)
{
    juce::MidiBuffer midi;
    if (mode == Mode::hostBypass)
        processor.processBlockBypassed (block, midi);
    else
        processor.processBlock (block, midi);
}

// The input delayed by `delay` samples, silence before it.
juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& input, int delay)
{
    juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
    result.clear();
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        result.copyFrom (ch, delay, input, ch, 0, input.getNumSamples() - delay);
    return result;
}

// How late a response starting at `start` carries a sine of `frequency`, in samples. The
// oversamplers' filters are not linear-phase: their impulse response peaks later than the delay
// they impose on the music, which is what the host has to compensate.
double phaseDelay (const juce::AudioBuffer<float>& buffer, int channel, int start, double frequency)
{
    const auto radiansPerSample = juce::MathConstants<double>::twoPi * frequency / 48000.0;
    std::complex<double> sum;
    for (int n = 0; start + n < buffer.getNumSamples(); ++n)
        sum += (double) buffer.getSample (channel, start + n) * std::polar (1.0, -radiansPerSample * n);
    return -std::arg (sum) / radiansPerSample;
}

struct ImpulseCase
{
    int oversampling;
    Mode mode;
};

class BypassAlignment : public ::testing::TestWithParam<ImpulseCase>
{
};
} // namespace

TEST_P (BypassAlignment, AnImpulseComesOutWhereTheReportedLatencySaysItWill)
{
    const auto [oversampling, mode] = GetParam();
    ProcessorHarness h;
    h.set (id::oversampling, (float) oversampling);
    if (mode == Mode::powerOff)
        h.set (id::power, 0.0f);
    h.processor.prepareToPlay (48000.0, 512);

    constexpr int impulseAt = 2000;
    juce::AudioBuffer<float> input (2, 4096);
    input.clear();
    input.setSample (0, impulseAt, 0.5f);
    input.setSample (1, impulseAt, 0.25f);

    auto output = input;
    for (int start = 0; start < output.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 512);
        processBlock (h.processor, block, mode);
    }

    const auto latency = h.processor.getLatencySamples();
    EXPECT_EQ (latency, std::vector<int> ({ 0, 3, 4, 4 })[(size_t) oversampling]);
    if (mode == Mode::processing)
    {
        // The reported latency is the whole part of the delay. (At 1x the flat default bands
        // pass the impulse untouched: a delay of zero, measured within rounding.)
        constexpr double rounding = 1e-9;
        for (int ch = 0; ch < 2; ++ch)
            for (const auto frequency : { 100.0, 1000.0 })
            {
                const auto delay = phaseDelay (output, ch, impulseAt, frequency);
                EXPECT_GE (delay, latency - rounding) << "channel " << ch << ", " << frequency << " Hz";
                EXPECT_LT (delay, latency + 1) << "channel " << ch << ", " << frequency << " Hz";
            }
    }
    else
    {
        EXPECT_TRUE (testsignals::identical (output, delayed (input, latency)));
    }
}

namespace
{
std::string nameOf (const ::testing::TestParamInfo<ImpulseCase>& info)
{
    const char* modes[] = { "Processing", "PowerOff", "HostBypass" };
    return std::string (modes[(int) info.param.mode]) + "At" + std::to_string (1 << info.param.oversampling) + "x";
}

std::vector<ImpulseCase> everyFactorAndMode()
{
    std::vector<ImpulseCase> cases;
    for (int oversampling = 0; oversampling < 4; ++oversampling)
        for (auto mode : { Mode::processing, Mode::powerOff, Mode::hostBypass })
            cases.push_back ({ oversampling, mode });
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P (EveryFactorAndMode, BypassAlignment, ::testing::ValuesIn (everyFactorAndMode()), nameOf);

// Odd block sizes, some shorter than the delay, with the power switch and the host's bypass
// going on and off in between: once the fade from the processed sound is over, every
// unprocessed sample continues the delayed input exactly where the stream is, whatever came
// before it.
TEST (Bypass, SwitchingMidStreamKeepsTheUnprocessedSignalInTime)
{
    for (const int oversampling : { 0, 1, 3 })
    {
        ProcessorHarness h;
        h.set (id::oversampling, (float) oversampling);
        h.processor.prepareToPlay (48000.0, 512);
        const auto latency = h.processor.getLatencySamples();

        const auto input = testsignals::noise (2, 6000, 0.5f, 42);
        auto output = input;
        const auto expected = delayed (input, latency);

        constexpr int fadeLength = 480;
        const int sizes[] = { 37, 1, 2, 101, 3, 256, 5, 499, 1, 64, 7 };
        const Mode modes[] = { Mode::processing, Mode::powerOff, Mode::hostBypass, Mode::powerOff };
        int start = 0, processedUntil = 0, checked = 0;
        for (int block = 0; start < input.getNumSamples(); ++block)
        {
            const auto length = std::min (sizes[block % 11], input.getNumSamples() - start);
            const auto mode = modes[(block / 3) % 4];
            h.set (id::power, mode == Mode::powerOff ? 0.0f : 1.0f);

            juce::AudioBuffer<float> slice (output.getArrayOfWritePointers(), 2, start, length);
            processBlock (h.processor, slice, mode);
            if (mode == Mode::processing)
                processedUntil = start + length;
            const auto from = std::max (start, processedUntil + fadeLength);
            for (int ch = 0; ch < 2 && mode != Mode::processing && from < start + length; ++ch)
            {
                ASSERT_EQ (0,
                           std::memcmp (output.getReadPointer (ch, from),
                                        expected.getReadPointer (ch, from),
                                        sizeof (float) * (size_t) (start + length - from)))
                    << oversampling << ": block " << block << " at " << from << ", channel " << ch;
                checked += start + length - from;
            }
            start += length;
        }
        EXPECT_GT (checked, 1000) << oversampling;
    }
}

// Choosing another factor with the power off changes nothing until the power is back: the
// reported latency, and with it the delay, stay as they were.
TEST (Bypass, AnOversamplingChangeWhilePoweredOffKeepsTheDelayInStepWithTheReportedLatency)
{
    ProcessorHarness h;
    h.set (id::oversampling, 3.0f);
    h.processor.prepareToPlay (48000.0, 512);
    h.set (id::power, 0.0f);
    h.set (id::oversampling, 1.0f);

    const auto input = testsignals::noise (2, 2048, 0.5f, 5);
    auto output = input;
    h.process (output, 512);
    EXPECT_EQ (h.processor.getLatencySamples(), 4);
    EXPECT_TRUE (testsignals::identical (output, delayed (input, 4)));

    h.set (id::power, 1.0f);
    auto more = testsignals::noise (2, 512, 0.5f, 6);
    h.process (more, 512);
    EXPECT_EQ (h.processor.getLatencySamples(), 3);
}
