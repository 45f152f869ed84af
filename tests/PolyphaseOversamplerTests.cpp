/*
 * Checks dsp::PolyphaseOversampler against juce::dsp::Oversampling with half-band polyphase IIR
 * filters, for every factor exponent up to maxFactorExponent, for one and two channels and for
 * several prepared and block sizes. expectBitIdentical runs both over the same loud, quiet and
 * silent signal, sliced so neither is asked for more than it was prepared for, and resets both
 * once halfway through. Each oversampled sample is compared by bit pattern and then shaped in
 * place by a cubic, so the way down sees new samples, and the returned samples are compared by
 * bits at the end. Reported latencies are compared by bits as well.
 */
#include "TestSignals.h"
#include "dsp/PolyphaseOversampler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// memcmp compares bit patterns, so +0 and -0 count as different and the same NaN counts as equal,
// unlike ==.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Loud noise, then quiet noise at the level where the framework starts flushing filter states
// to zero, then silence for the tails to die away in.
juce::AudioBuffer<float> loudQuietSilent (int channels, int samples)
{
    auto signal = testsignals::noise (channels, samples);
    const auto quiet = testsignals::noise (channels, samples, 3.0e-8f, 99);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            // 3 * i / samples splits the buffer into thirds: with 12288 samples, 0..4095 give 0,
            // 4096..8191 give 1 and the rest give 2.
            const auto third = 3 * i / samples;
            signal.setSample (ch,
                              i,
                              third == 0   ? signal.getSample (ch, i)
                              : third == 1 ? quiet.getSample (ch, i)
                                           : 0.0f);
        }
    return signal;
}

// Something for the oversampled signal to go through between the two directions, so that the
// way down sees other samples than the way up produced.
float shape (float x)
{
    // A soft cubic, for example 1 becomes 0.7 and 0.5 becomes 0.4625.
    return x - (x * x * x) * 0.3f;
}

struct Case
{
    // The factor is 2 to this power, so exponent 0 means factor 1.
    int factorExponent;
    int channels;
    int preparedBlockSize;
    int blockSize; // longer than the prepared size: cut into slices of that size
};

// Runs the signal through ours and the framework's oversampler block by block, resetting both
// halfway, and expects every oversampled and every returned sample to carry the same bits.
void expectBitIdentical (const Case& c)
{
    SCOPED_TRACE (juce::String ("factor 2^") + juce::String (c.factorExponent) + ", " + juce::String (c.channels) +
                  " channel(s), prepared for " + juce::String (c.preparedBlockSize) + ", blocks of " +
                  juce::String (c.blockSize));

    dsp::PolyphaseOversampler ours;
    ours.prepare (c.factorExponent, c.channels, (size_t) c.preparedBlockSize);
    // Arguments: channel count, factor exponent, filter type, maximum quality on, integer latency
    // off.
    juce::dsp::Oversampling<float> theirs ((size_t) c.channels,
                                           (size_t) c.factorExponent,
                                           juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                           true,
                                           false);
    theirs.initProcessing ((size_t) c.preparedBlockSize);
    // ASSERT, so mismatched factors end the test before any sample comparison.
    ASSERT_EQ (ours.getFactor(), (int) theirs.getOversamplingFactor());

    // 12288 is 3 * 4096, so the three parts of the signal are equally long.
    constexpr int length = 12288;
    const auto input = loudQuietSilent (c.channels, length);
    auto ourOutput = input;
    auto theirOutput = input;
    int mismatches = 0;

    bool resetHalfway = false;
    // The outer loop steps by the host's block, the inner one by the prepared size: prepared 512
    // with blocks of 4096 gives eight slices per block.
    for (int blockStart = 0; blockStart < length; blockStart += c.blockSize)
    {
        const auto blockEnd = std::min (blockStart + c.blockSize, length);
        for (int start = blockStart; start < blockEnd; start += c.preparedBlockSize)
        {
            // The reset comes at the first slice starting at or after 6144, inside the quiet
            // third; with slices of 7 that is 6146.
            if (!resetHalfway && start >= length / 2)
            {
                ours.reset();
                theirs.reset();
                resetHalfway = true;
            }
            // The last slice of a block may be shorter than the prepared size.
            const auto slice = (size_t) std::min (c.preparedBlockSize, blockEnd - start);
            // The sub-blocks point into the output buffers, so the way down writes its result in
            // place.
            auto ourBlock = juce::dsp::AudioBlock<float> (ourOutput).getSubBlock ((size_t) start, slice);
            auto theirBlock = juce::dsp::AudioBlock<float> (theirOutput).getSubBlock ((size_t) start, slice);

            auto* frames = ours.processSamplesUp (ourBlock);
            auto upsampled = theirs.processSamplesUp (theirBlock);
            for (size_t i = 0; i < upsampled.getNumSamples(); ++i)
                for (size_t ch = 0; ch < upsampled.getNumChannels(); ++ch)
                {
                    auto& theirSample = upsampled.getChannelPointer (ch)[i];
                    // Ours hands back oversampled frames indexed 2 * i + ch, while the framework
                    // hands back one pointer per channel.
                    auto& ourSample = frames[2 * i + ch];
                    mismatches += sameBits (ourSample, theirSample) ? 0 : 1;
                    ourSample = shape (ourSample);
                    theirSample = shape (theirSample);
                }

            ours.processSamplesDown (ourBlock);
            theirs.processSamplesDown (theirBlock);
        }
    }
    // Oversampled mismatches are counted so the run goes on to the end, while the returned samples
    // stop at the first difference with its position and both values.
    EXPECT_EQ (mismatches, 0) << "oversampled samples differ";
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (sameBits (ourOutput.getSample (ch, i), theirOutput.getSample (ch, i)))
                << "channel " << ch << ", sample " << i << ": " << ourOutput.getSample (ch, i) << " against "
                << theirOutput.getSample (ch, i);
}
} // namespace

TEST (PolyphaseOversampler, MatchesTheFrameworksOversamplerBitForBit)
{
    for (int factorExponent = 0; factorExponent <= dsp::PolyphaseOversampler::maxFactorExponent; ++factorExponent)
        for (const auto channels : { 1, 2 })
            for (const auto& [prepared, blockSize] : { std::pair{ 1, 1 }, { 7, 7 }, { 512, 512 }, { 512, 4096 } })
                expectBitIdentical ({ factorExponent, channels, prepared, blockSize });
}

TEST (PolyphaseOversampler, ReportsTheFrameworksLatency)
{
    for (int factorExponent = 0; factorExponent <= dsp::PolyphaseOversampler::maxFactorExponent; ++factorExponent)
    {
        dsp::PolyphaseOversampler ours;
        ours.prepare (factorExponent, 2, 64);
        const juce::dsp::Oversampling<float> theirs (
            2, (size_t) factorExponent, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        // Latency is a float and is compared by bits, so even a difference in its last bit fails.
        EXPECT_TRUE (sameBits (ours.getLatencyInSamples(), theirs.getLatencyInSamples()))
            << "factor 2^" << factorExponent << ": " << ours.getLatencyInSamples() << " against "
            << theirs.getLatencyInSamples();
    }
}
