/*
 * Serves as the test oracle for the engine. prepare builds two matching oversamplers, five filter
 * pairs and four gain ramps. process then runs input gain, upsampling, per-sample drive and
 * equalisation, dry/wet mixing, output gain and downsampling over one block. It re-prepares itself
 * whenever the settings' oversampling index changes, and it redesigns the filter coefficients from
 * the settings on every call.
 */
#pragma once

// The signal chain written the plain way, stage after stage over the block with the framework's
// own filters and oversamplers, re-preparing everything when the oversampling changes. The
// engine must match it bit for bit while the settings hold still. Its gains ramp along the
// engine's own SmoothRamp path, whose shape has tests of its own.
#include "dsp/BiquadDesign.h"
#include "dsp/ChainSettings.h"
#include "dsp/SmoothRamp.h"

#include <juce_dsp/juce_dsp.h>

#include <utility>

// The drive curves step by step with the standard library's arctangent.
inline float referenceDrive (float x, bool typeB, float amount)
{
    // Type A is atan(x)·2a·(2/π)/(1.2a), so a cancels apart from rounding: x = 1 gives 0.5·2/1.2 ≈
    // 0.833. Type B scales the input by k = a² and divides by k/2: with a = 1 and x = 1,
    // atan(1)·2/π = 0.5, and 0.5/0.5 = 1.0. The double casts fix the points where rounding
    // happens.
    constexpr float twoOverPi = 0.63661975f;
    if (typeB)
    {
        const auto k = amount * amount;
        const auto u = std::atan (x * k) * twoOverPi;
        return (float) ((double) u / (0.5 * (double) k));
    }
    const auto u = (float) ((double) std::atan (x) * (2.0 * (double) amount) * (double) twoOverPi);
    return (float) ((double) u / (1.2 * (double) amount));
}

class ReferenceChain
{
public:
    void prepare (double newSampleRate, int blockSize, int channels, int oversamplingIndex)
    {
        sampleRate = newSampleRate;
        numChannels = channels;
        index = oversamplingIndex;
        // Wet and dry are upsampled by identical oversamplers from the same input, so both paths
        // carry the same filter delay and line up when they are mixed at the high rate.
        for (auto* os : { &wetOversampler, &dryOversampler })
        {
            *os = std::make_unique<juce::dsp::Oversampling<float>> (
                (size_t) channels,
                (size_t) index,
                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                true,
                false);
            (*os)->initProcessing ((size_t) blockSize);
        }
        const juce::dsp::ProcessSpec processSpec{ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };
        for (auto& stage : stages)
            for (auto& filter : *stage)
            {
                filter.prepare (processSpec);
                filter.reset();
            }
        // Ramps applied after upsampling count at the oversampled rate; index 2 at 48000 Hz gives
        // 192000 Hz. The input gain acts before upsampling, so it stays at the base rate.
        const auto oversampledRate = (double) ((float) (1 << index) * (float) sampleRate);
        inputGain.reset (sampleRate, 0.02);
        for (auto* gain : { &outputGain, &dryGain, &wetGain })
            gain->reset (oversampledRate, 0.02);
        freshlyPrepared = true;
    }

    int latency() const { return (int) wetOversampler->getLatencyInSamples(); }

    void process (juce::AudioBuffer<float>& buffer, const dsp::ChainSettings& s)
    {
        // The new block's length becomes the block size, and re-preparing resets the filters,
        // oversamplers and ramps. Because index starts at -1, the first call always prepares, even
        // without an explicit prepare.
        if (s.oversamplingIndex != index)
            prepare (sampleRate, buffer.getNumSamples(), numChannels, s.oversamplingIndex);

        inputGain.setTargetValue (juce::Decibels::decibelsToGain (s.inputGainDb));
        outputGain.setTargetValue (juce::Decibels::decibelsToGain (s.outputGainDb));
        dryGain.setTargetValue (1.0f - s.mixPercent / 100.0f);
        wetGain.setTargetValue (s.mixPercent / 100.0f);
        // A freshly prepared chain starts at its settings; only later changes ramp.
        if (std::exchange (freshlyPrepared, false))
            for (auto* gain : { &inputGain, &outputGain, &dryGain, &wetGain })
                gain->setCurrentAndTargetValue (gain->getTargetValue());

        // Filters are designed at the oversampled rate because they run on upsampled samples:
        // 48000 Hz at index 1 designs them at 96000 Hz.
        const auto fs = sampleRate * (1 << index);
        const auto gainOf = [] (float db) { return juce::Decibels::decibelsToGain ((double) db); };
        install (lowCut, dsp::designLowCut (s.lowCutFrequency, fs));
        install (low, dsp::designPeak (s.low.frequency, s.low.q, gainOf (s.low.gainDb), fs));
        install (mid, dsp::designPeak (s.mid.frequency, s.mid.q, gainOf (s.mid.gainDb), fs));
        install (high, dsp::designPeak (s.high.frequency, s.high.q, gainOf (s.high.gainDb), fs));
        install (air, dsp::designAirShelf (s.air.frequency, gainOf (s.air.gainDb), fs));
        const auto drive = [&s] (float x) { return referenceDrive (x, s.driveTypeB, s.driveAmount); };

        juce::dsp::AudioBlock<float> block (buffer);
        applyGain (inputGain, block);
        auto wet = wetOversampler->processSamplesUp (block);
        auto dry = dryOversampler->processSamplesUp (block);

        // Only the first two channels are driven and filtered; any further channel receives the
        // gains and nothing else.
        const auto worked = numChannels >= 2 ? 2 : 1;
        for (size_t i = 0; i < wet.getNumSamples(); ++i)
            for (int ch = 0; ch < worked; ++ch)
            {
                auto driven = wet.getSample (ch, (int) i);
                if (s.driveOn && !s.drivePostEq)
                    driven = drive (driven);
                // The filters run in double precision from the float sample to the float result.
                auto x = (double) driven;
                if (s.lowCutOn)
                    x = lowCut[(size_t) ch].processSample (x);
                if (s.low.on)
                    x = low[(size_t) ch].processSample (x);
                if (s.mid.on)
                    x = mid[(size_t) ch].processSample (x);
                if (s.high.on)
                    x = high[(size_t) ch].processSample (x);
                if (s.air.on)
                    x = air[(size_t) ch].processSample (x);
                // drivePostEq places the drive either before the EQ or after it, never both.
                auto equalised = (float) x;
                if (s.driveOn && s.drivePostEq)
                    equalised = drive (equalised);
                wet.setSample (ch, (int) i, equalised);
            }

        applyGain (dryGain, dry);
        applyGain (wetGain, wet);
        // Mixing happens at the oversampled rate. Only the wet oversampler downsamples, and it
        // writes the result back into the caller's buffer.
        wet.add (dry);
        applyGain (outputGain, wet);
        wetOversampler->processSamplesDown (block);
    }

private:
    using Pair = std::array<juce::dsp::IIR::Filter<double>, 2>;
    using Gain = dsp::SmoothRamp<float>;

    // One value per sample for every channel, as juce::dsp::Gain applies its ramp.
    static void applyGain (Gain& gain, juce::dsp::AudioBlock<float>& block)
    {
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto factor = gain.getNextValue();
            for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
                block.getChannelPointer (ch)[i] *= factor;
        }
    }

    // Overwrites each filter's coefficient object in place instead of swapping its pointer, so the
    // filter's state survives the redesign on every block. a0 is passed as 1, so the designed
    // terms are used unscaled.
    static void install (Pair& pair, const dsp::BiquadCoefficients& c)
    {
        for (auto& filter : pair)
            *filter.coefficients = juce::dsp::IIR::Coefficients<double> (c.b0, c.b1, c.b2, 1.0, c.a1, c.a2);
    }

    Pair low, mid, high, lowCut, air;
    // Used only to prepare and reset every pair; the processing order is fixed in process and
    // differs from this list.
    std::array<Pair*, 5> stages{ { &low, &mid, &high, &lowCut, &air } };
    std::unique_ptr<juce::dsp::Oversampling<float>> wetOversampler, dryOversampler;
    Gain inputGain, outputGain, dryGain, wetGain;
    double sampleRate = 48000.0;
    int numChannels = 2;
    int index = -1;
    // Set by prepare and cleared by the next process call, which snaps all four ramps to their
    // targets.
    bool freshlyPrepared = false;
};
