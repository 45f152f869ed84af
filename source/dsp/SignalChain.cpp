#include "SignalChain.h"

namespace dsp
{
namespace
{
    float decibelsToGain (float decibels) noexcept
    {
        return juce::Decibels::decibelsToGain (decibels);
    }

} // namespace

void SignalChain::prepare (double sampleRate, int maximumBlockSize, int numChannels, int oversamplingIndex)
{
    hostSampleRate = sampleRate;
    maxBlockSize = juce::jmax (1, maximumBlockSize);
    numPreparedChannels = juce::jmax (1, numChannels);

    for (size_t factorExponent = 0; factorExponent < oversamplers.size(); ++factorExponent)
    {
        oversamplers[factorExponent] = std::make_unique<juce::dsp::Oversampling<float>> (
            static_cast<size_t> (numPreparedChannels),
            factorExponent,
            juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
            true,
            false);
        oversamplers[factorExponent]->initProcessing (static_cast<size_t> (maxBlockSize));
    }

    activeIndex = -1;
    selectOversampling (oversamplingIndex);
}

void SignalChain::selectOversampling (int index) noexcept
{
    jassert (hostSampleRate > 0.0 && oversamplers[0] != nullptr);
    activeIndex = juce::jlimit (0, numOversamplingChoices - 1, index);

    oversamplers[static_cast<size_t> (activeIndex)]->reset();

    reset();
    resetGains();
}

void SignalChain::resetGains() noexcept
{
    // The oversampled rate is a single-precision product, as the ramps were always timed.
    const auto oversampledRate =
        static_cast<double> (static_cast<float> (getOversamplingFactor()) * static_cast<float> (hostSampleRate));
    inputGain.reset (hostSampleRate, rampSeconds);
    for (auto* gain : { &outputGain, &dryGain, &wetGain })
        gain->reset (oversampledRate, rampSeconds);
}

int SignalChain::getLatencySamples() const noexcept
{
    if (!isPrepared())
        return 0;
    return static_cast<int> (oversamplers[static_cast<size_t> (activeIndex)]->getLatencyInSamples());
}

void SignalChain::reset() noexcept
{
    for (auto* filter : { &lowBand, &midBand, &highBand, &lowCut, &airBand })
        filter->reset();
}

void SignalChain::setGainTargets (const ChainSettings& settings) noexcept
{
    inputGain.setTargetValue (decibelsToGain (settings.inputGainDb));
    outputGain.setTargetValue (decibelsToGain (settings.outputGainDb));
    dryGain.setTargetValue (1.0f - settings.mixPercent / 100.0f);
    wetGain.setTargetValue (settings.mixPercent / 100.0f);
}

void SignalChain::designFilters (const ChainSettings& settings) noexcept
{
    const auto fs = static_cast<float> (hostSampleRate * getOversamplingFactor());

    lowCut.setCoefficients (designLowCut (settings.lowCutFrequency, fs));
    for (auto [filter, band] : { std::pair{ &lowBand, &settings.low },
                                 std::pair{ &midBand, &settings.mid },
                                 std::pair{ &highBand, &settings.high } })
        filter->setCoefficients (designPeak (band->frequency, band->q, decibelsToGain (band->gainDb), fs));
    airBand.setCoefficients (designAirShelf (settings.air.frequency, decibelsToGain (settings.air.gainDb), fs));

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
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto gain = inputGain.getNextValue();
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            block.getChannelPointer (channel)[i] *= gain;
    }

    auto& oversampler = *oversamplers[static_cast<size_t> (activeIndex)];
    // The oversampler's own buffer, trimmed to the channels this buffer really has.
    auto wet = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (block))
                   .getSubsetChannelBlock (0, block.getNumChannels());
    processOversampled (wet, settings);
    oversampler.processSamplesDown (block);
}

void SignalChain::processOversampled (juce::dsp::AudioBlock<float> wet, const ChainSettings& settings) noexcept
{
    const bool stereo = wet.getNumChannels() >= 2;
    const bool drivePre = settings.driveOn && !settings.drivePostEq;
    const bool drivePost = settings.driveOn && settings.drivePostEq;

    auto* wetLeft = wet.getChannelPointer (0);
    auto* wetRight = stereo ? wet.getChannelPointer (1) : nullptr;
    const auto numSamples = wet.getNumSamples();

    for (size_t i = 0; i < numSamples; ++i)
    {
        // The up-sampled input is the dry signal too: the mix takes it as it is here.
        const StereoSample dry{ wetLeft[i], stereo ? wetRight[i] : 0.0f, 0.0f, 0.0f };
        auto x = dry;

        // Before the EQ the curve's last bit matters: the low bands' poles sit close to the unit
        // circle at high oversampling, and their own rounding turns any last-bit change in their
        // input into differences of up to 1e-3. After the EQ only gains follow.
        if (drivePre)
            x = drive.process<DriveCurve::Precision::exact> (x);
        if (settings.lowCutOn)
            x = lowCut.process (x);
        if (settings.low.on)
            x = lowBand.process (x);
        if (settings.mid.on)
            x = midBand.process (x);
        if (settings.high.on)
            x = highBand.process (x);
        if (settings.air.on)
            x = airBand.process (x);
        if (drivePost)
            x = drive.process (x);

        const auto wetShare = splat (wetGain.getNextValue());
        const auto dryShare = splat (dryGain.getNextValue());
        const auto out = ((x * wetShare) + (dry * dryShare)) * splat (outputGain.getNextValue());

        wetLeft[i] = out[0];
        if (stereo)
            wetRight[i] = out[1];
    }
}
} // namespace dsp
