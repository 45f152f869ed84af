#include "SignalChain.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace dsp
{
namespace
{
    float decibelsToGain (float decibels) noexcept
    {
        return juce::Decibels::decibelsToGain (decibels);
    }

    // Tested on the bit patterns, which the compiler vectorises, since this runs over every block.
    bool allFinite (const float* samples, size_t numSamples) noexcept
    {
        constexpr std::uint32_t exponentBits = 0x7f800000u;
        std::uint32_t nonFinite = 0;
        for (size_t i = 0; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            nonFinite |= static_cast<std::uint32_t> ((bits & exponentBits) == exponentBits);
        }
        return nonFinite == 0;
    }

    bool allFinite (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            if (!allFinite (block.getChannelPointer (channel), block.getNumSamples()))
                return false;
        return true;
    }

    void replaceNonFiniteBySilence (juce::dsp::AudioBlock<float>& block) noexcept
    {
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* samples = block.getChannelPointer (channel);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                if (!std::isfinite (samples[i]))
                    samples[i] = 0.0f;
        }
    }
} // namespace

void SignalChain::prepare (double sampleRate, int maximumBlockSize, int numChannels, int oversamplingIndex)
{
    hostSampleRate = sampleRate;
    maxBlockSize = juce::jmax (1, maximumBlockSize);
    numPreparedChannels = juce::jlimit (1, 2, numChannels);

    for (size_t factorExponent = 0; factorExponent < oversamplers.size(); ++factorExponent)
        oversamplers[factorExponent].prepare (
            static_cast<int> (factorExponent), numPreparedChannels, static_cast<size_t> (maxBlockSize));
    shapedFrames.assign (static_cast<size_t> (2 * maxBlockSize) << (numOversamplingChoices - 1), 0.0f);

    activeIndex = -1;
    selectOversampling (oversamplingIndex);
}

void SignalChain::selectOversampling (int index) noexcept
{
    jassert (hostSampleRate > 0.0 && oversamplers[0].getNumChannels() > 0);
    activeIndex = juce::jlimit (0, numOversamplingChoices - 1, index);

    oversamplers[static_cast<size_t> (activeIndex)].reset();

    reset();
    resetGains();
}

void SignalChain::resetGains() noexcept
{
    // The oversampled rate is a single-precision product, as the ramps were always timed.
    const auto oversampledRate =
        static_cast<double> (static_cast<float> (getOversamplingFactor()) * static_cast<float> (hostSampleRate));
    inputGain.reset (hostSampleRate, rampSeconds);
    for (auto* gain : { &mixer.outputGain, &mixer.dryGain, &mixer.wetGain })
        gain->reset (oversampledRate, rampSeconds);
}

int SignalChain::getLatencySamples() const noexcept
{
    if (!isPrepared())
        return 0;
    return static_cast<int> (oversamplers[static_cast<size_t> (activeIndex)].getLatencyInSamples());
}

void SignalChain::reset() noexcept
{
    equaliser.states = {};
}

void SignalChain::setGainTargets (const ChainSettings& settings) noexcept
{
    inputGain.setTargetValue (decibelsToGain (settings.inputGainDb));
    mixer.outputGain.setTargetValue (decibelsToGain (settings.outputGainDb));
    mixer.dryGain.setTargetValue (1.0f - settings.mixPercent / 100.0f);
    mixer.wetGain.setTargetValue (settings.mixPercent / 100.0f);
}

void SignalChain::designFilters (const ChainSettings& settings) noexcept
{
    const auto fs = hostSampleRate * getOversamplingFactor();

    using Stage = Equaliser::Stage;
    auto& coefficients = equaliser.coefficients;
    coefficients[Stage::lowCut] = StereoBiquad::Coefficients (designLowCut (settings.lowCutFrequency, fs));
    for (auto [stage, band] : { std::pair{ Stage::low, &settings.low },
                                std::pair{ Stage::mid, &settings.mid },
                                std::pair{ Stage::high, &settings.high } })
        coefficients[stage] = StereoBiquad::Coefficients (
            designPeak (band->frequency, band->q, juce::Decibels::decibelsToGain<double> (band->gainDb), fs));
    coefficients[Stage::air] = StereoBiquad::Coefficients (
        designAirShelf (settings.air.frequency, juce::Decibels::decibelsToGain<double> (settings.air.gainDb), fs));

    drive = settings.driveTypeB ? DriveCurve::typeB (settings.driveAmount) : DriveCurve::typeA (settings.driveAmount);
}

void SignalChain::process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings) noexcept
{
    jassert (isPrepared());

    setGainTargets (settings);
    designFilters (settings);

    const auto numChannels = juce::jmin (buffer.getNumChannels(), numPreparedChannels);
    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(),
                                        static_cast<size_t> (numChannels),
                                        static_cast<size_t> (buffer.getNumSamples()));

    for (size_t start = 0; start < whole.getNumSamples(); start += static_cast<size_t> (maxBlockSize))
    {
        const auto length = juce::jmin (static_cast<size_t> (maxBlockSize), whole.getNumSamples() - start);
        processSlice (whole.getSubBlock (start, length), settings);
    }
}

void SignalChain::processSlice (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept
{
    // A sample from upstream that is no number at all (a faulty plug-in before us, a damaged file)
    // would stay in every filter's history for good; it is taken as silence instead.
    if (!allFinite (block))
        replaceNonFiniteBySilence (block);

    if (inputGain.isSmoothing())
    {
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto gain = inputGain.getNextValue();
            for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
                block.getChannelPointer (channel)[i] *= gain;
        }
    }
    else
    {
        // Without a ramp every sample gets the target: one vector multiply per channel.
        block.multiplyBy (inputGain.getTargetValue());
    }

    auto& oversampler = oversamplers[static_cast<size_t> (activeIndex)];
    auto* wet = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (block));
    processOversampled (wet, block.getNumSamples() * static_cast<size_t> (oversampler.getFactor()), settings);
    oversampler.processSamplesDown (block);

    // Finite input can still overflow at extreme settings. Whatever history that reached starts
    // afresh here, so that the damage ends with this slice instead of silencing every later one.
    if (!allFinite (block) || !equaliser.hasFiniteStates())
    {
        oversampler.reset();
        reset();
        block.clear();
    }
}

void SignalChain::processOversampled (float* wet, size_t numFrames, const ChainSettings& settings) noexcept
{
    // The up-sampled input stays in `wet` as the dry signal until the mix writes over it. The
    // drive runs over all the interleaved samples at once, four at a time, in `shaped`; it holds
    // no state, so left and right may share a quad.
    const auto numSamples = 2 * numFrames;
    auto* shaped = shapedFrames.data();

    auto mix = mixer;
    const auto steady = mix.steadyShares();
    const auto mixSample = [&mix, &steady] (StereoSample equalisedSample, StereoSample drySample)
    { return steady ? steady->apply (equalisedSample, drySample) : mix.process (equalisedSample, drySample); };

    if (settings.driveOn && settings.drivePostEq)
    {
        equaliser.process (
            numFrames,
            settings,
            [wet] (size_t i) { return loadFrame (wet + 2 * i); },
            [shaped] (size_t i, StereoSample y) { storeFrame (shaped + 2 * i, y); });
        // After the EQ only gains follow, so the fast curve's differences reach the output
        // unmagnified. Steady gains make the mix a per-sample map that rides along with the
        // drive, four samples at a time.
        if (steady)
        {
            mapQuads (
                wet,
                numSamples,
                [this, &steady] (StereoSample equalisedQuad, StereoSample dryQuad)
                { return steady->apply (drive.process<DriveCurve::Precision::fast> (equalisedQuad), dryQuad); },
                shaped,
                wet);
        }
        else
        {
            drive.process<DriveCurve::Precision::fast> (shaped, shaped, numSamples);
            for (size_t i = 0; i < numFrames; ++i)
                storeFrame (wet + 2 * i, mix.process (loadFrame (shaped + 2 * i), loadFrame (wet + 2 * i)));
        }
    }
    else
    {
        if (settings.driveOn)
        {
            // Before the EQ the curve's last bit matters: the low bands' long, resonant responses
            // at high oversampling would carry a last-bit change in their input a long way.
            drive.process<DriveCurve::Precision::exact> (wet, shaped, numSamples);
        }
        const auto* equaliserInput = settings.driveOn ? shaped : wet;
        equaliser.process (
            numFrames,
            settings,
            [equaliserInput] (size_t i) { return loadFrame (equaliserInput + 2 * i); },
            [wet, &mixSample] (size_t i, StereoSample y)
            { storeFrame (wet + 2 * i, mixSample (y, loadFrame (wet + 2 * i))); });
    }
    mixer = mix;
}
} // namespace dsp
