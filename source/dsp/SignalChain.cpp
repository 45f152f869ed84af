#include "SignalChain.h"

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

    // Left and right of one planar pair of channels; mono runs in the left lane alone.
    struct ChannelPair
    {
        ChannelPair (juce::dsp::AudioBlock<float> block)
            : left (block.getChannelPointer (0))
            , right (block.getNumChannels() >= 2 ? block.getChannelPointer (1) : nullptr)
        {
        }

        StereoSample load (size_t i) const noexcept
        {
            return StereoSample{ left[i], right != nullptr ? right[i] : 0.0f, 0.0f, 0.0f };
        }

        void store (size_t i, StereoSample x) const noexcept
        {
            left[i] = x[0];
            if (right != nullptr)
                right[i] = x[1];
        }

        float* left;
        float* right;
    };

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
    shapedBuffer.setSize (numPreparedChannels, maxBlockSize << (numOversamplingChoices - 1));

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
    for (auto* gain : { &mixer.outputGain, &mixer.dryGain, &mixer.wetGain })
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
    const auto fs = static_cast<float> (hostSampleRate * getOversamplingFactor());

    using Stage = Equaliser::Stage;
    auto& coefficients = equaliser.coefficients;
    coefficients[Stage::lowCut] = StereoBiquad::Coefficients (designLowCut (settings.lowCutFrequency, fs));
    for (auto [stage, band] : { std::pair{ Stage::low, &settings.low },
                                std::pair{ Stage::mid, &settings.mid },
                                std::pair{ Stage::high, &settings.high } })
        coefficients[stage] =
            StereoBiquad::Coefficients (designPeak (band->frequency, band->q, decibelsToGain (band->gainDb), fs));
    coefficients[Stage::air] =
        StereoBiquad::Coefficients (designAirShelf (settings.air.frequency, decibelsToGain (settings.air.gainDb), fs));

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

    // Finite input can still overflow at extreme settings. Whatever history that reached starts
    // afresh here, so that the damage ends with this slice instead of silencing every later one.
    if (!allFinite (block) || !equaliser.hasFiniteStates())
    {
        oversampler.reset();
        reset();
        block.clear();
    }
}

void SignalChain::processOversampled (juce::dsp::AudioBlock<float> wet, const ChainSettings& settings) noexcept
{
    const auto numChannels = wet.getNumChannels();
    const auto numSamples = wet.getNumSamples();

    // The up-sampled input stays in `wet` as the dry signal until the mix writes over it. The
    // drive runs over whole channels, four samples at a time, in `shaped`.
    auto shaped =
        juce::dsp::AudioBlock<float> (shapedBuffer).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);

    auto states = equaliser.states;
    auto mix = mixer;
    const auto steady = mix.steadyShares();
    const auto mixSample = [&mix, &steady] (StereoSample equalisedSample, StereoSample drySample)
    { return steady ? steady->apply (equalisedSample, drySample) : mix.process (equalisedSample, drySample); };

    const ChannelPair dry (wet);
    if (settings.driveOn && settings.drivePostEq)
    {
        const ChannelPair equalised (shaped);
        for (size_t i = 0; i < numSamples; ++i)
            equalised.store (i, equaliser.process (dry.load (i), states, settings));
        // After the EQ only gains follow, so the fast curve's differences reach the output
        // unmagnified. Steady gains make the mix a per-sample map that rides along with the
        // drive, four samples at a time.
        if (steady)
        {
            for (size_t channel = 0; channel < numChannels; ++channel)
                mapQuads (
                    wet.getChannelPointer (channel),
                    numSamples,
                    [this, &steady] (StereoSample equalisedQuad, StereoSample dryQuad)
                    { return steady->apply (drive.process<DriveCurve::Precision::fast> (equalisedQuad), dryQuad); },
                    shaped.getChannelPointer (channel),
                    wet.getChannelPointer (channel));
        }
        else
        {
            for (size_t channel = 0; channel < numChannels; ++channel)
                drive.process<DriveCurve::Precision::fast> (
                    shaped.getChannelPointer (channel), shaped.getChannelPointer (channel), numSamples);
            for (size_t i = 0; i < numSamples; ++i)
                dry.store (i, mix.process (equalised.load (i), dry.load (i)));
        }
    }
    else
    {
        if (settings.driveOn)
        {
            // Before the EQ the curve's last bit matters: the low bands' poles sit close to the
            // unit circle at high oversampling, and their own rounding turns any last-bit change
            // in their input into differences of up to 1e-3.
            for (size_t channel = 0; channel < numChannels; ++channel)
                drive.process<DriveCurve::Precision::exact> (
                    wet.getChannelPointer (channel), shaped.getChannelPointer (channel), numSamples);
        }
        const ChannelPair equaliserInput (settings.driveOn ? shaped : wet);
        for (size_t i = 0; i < numSamples; ++i)
            dry.store (i, mixSample (equaliser.process (equaliserInput.load (i), states, settings), dry.load (i)));
    }
    equaliser.states = states;
    mixer = mix;
}
} // namespace dsp
