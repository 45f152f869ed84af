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

    void replaceNonFiniteBySilence (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* samples = block.getChannelPointer (channel);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                if (!std::isfinite (samples[i]))
                    samples[i] = 0.0f;
        }
    }

    // Replaces `into` by `from` + weight (`into` - `from`) sample by sample, the weight advancing
    // along `fade`: from `from` towards `into`.
    void crossFade (const juce::dsp::AudioBlock<float>& into,
                    const juce::dsp::AudioBlock<const float>& from,
                    SmoothRamp<float>& fade) noexcept
    {
        for (size_t i = 0; i < into.getNumSamples(); ++i)
        {
            const auto weight = fade.getNextValue();
            for (size_t channel = 0; channel < into.getNumChannels(); ++channel)
            {
                auto& sample = into.getChannelPointer (channel)[i];
                sample = sample * weight + from.getChannelPointer (channel)[i] * (1.0f - weight);
            }
        }
    }

    DriveCurve curveFor (bool typeB, float amount) noexcept
    {
        return typeB ? DriveCurve::typeB (amount) : DriveCurve::typeA (amount);
    }
} // namespace

void SignalChain::prepare (double sampleRate, int maximumBlockSize, int numChannels, int oversamplingIndex)
{
    hostSampleRate = sampleRate;
    maxBlockSize = juce::jmax (1, maximumBlockSize);
    numPreparedChannels = juce::jlimit (1, 2, numChannels);

    for (size_t factorExponent = 0; factorExponent < paths.size(); ++factorExponent)
    {
        auto& path = paths[factorExponent];
        path.oversampler.prepare (
            static_cast<int> (factorExponent), numPreparedChannels, static_cast<size_t> (maxBlockSize));
        // The oversampled rate is a single-precision product, as the ramps were always timed.
        path.rampRate =
            static_cast<double> (static_cast<float> (path.oversampler.getFactor()) * static_cast<float> (sampleRate));
        for (auto* gain : { &path.mixer.outputGain, &path.mixer.dryGain, &path.mixer.wetGain })
            gain->reset (path.rampRate, rampSeconds);
        path.states = {};
    }
    const auto longestSlice = static_cast<size_t> (2 * maxBlockSize) << (numOversamplingChoices - 1);
    shapedFrames.assign (longestSlice, 0.0f);
    fadingFrames.assign (longestSlice, 0.0f);
    const auto hostScratchLength = juce::jmax (maxBlockSize, BypassDelay::historyLength);
    outgoingBlock.setSize (numPreparedChannels, hostScratchLength);
    bypassBlock.setSize (numPreparedChannels, hostScratchLength);
    bypassDelay.prepare (numPreparedChannels);

    glide.values.prepare (sampleRate);
    inputGain.reset (sampleRate, rampSeconds);
    factorFade.reset (sampleRate, fadeSeconds);
    engagement.reset (sampleRate, fadeSeconds);

    activeIndex = juce::jlimit (0, numOversamplingChoices - 1, oversamplingIndex);
    outgoingIndex = -1;
    switchFade.active = false;
    activePath().oversampler.reset();
    freshStart = true;
}

int SignalChain::getLatencySamples() const noexcept
{
    if (!isPrepared())
        return 0;
    return static_cast<int> (paths[static_cast<size_t> (activeIndex)].oversampler.getLatencyInSamples());
}

void SignalChain::reset() noexcept
{
    for (auto& path : paths)
        path.states = {};
    switchFade.states = {};
}

void SignalChain::setGainTargets (const ChainSettings& settings) noexcept
{
    inputGain.setTargetValue (decibelsToGain (settings.inputGainDb));
    for (const auto index : { activeIndex, outgoingIndex })
    {
        if (index < 0)
            continue;
        auto& mixer = paths[static_cast<size_t> (index)].mixer;
        mixer.outputGain.setTargetValue (decibelsToGain (settings.outputGainDb));
        mixer.dryGain.setTargetValue (1.0f - settings.mixPercent / 100.0f);
        mixer.wetGain.setTargetValue (settings.mixPercent / 100.0f);
    }
}

void SignalChain::snapGains (Path& path) noexcept
{
    for (auto* gain : { &path.mixer.outputGain, &path.mixer.dryGain, &path.mixer.wetGain, &inputGain })
        gain->setCurrentAndTargetValue (gain->getTargetValue());
}

SignalChain::Equaliser::Coefficients SignalChain::designFilters (const ChainSettings& settings,
                                                                 double sampleRate) const noexcept
{
    using Stage = Equaliser::Stage;
    Equaliser::Coefficients coefficients;
    coefficients[Stage::lowCut] = StereoBiquad::Coefficients (designLowCut (settings.lowCutFrequency, sampleRate));
    for (auto [stage, band] : { std::pair{ Stage::low, &settings.low },
                                std::pair{ Stage::mid, &settings.mid },
                                std::pair{ Stage::high, &settings.high } })
        coefficients[stage] = StereoBiquad::Coefficients (
            designPeak (band->frequency, band->q, juce::Decibels::decibelsToGain<double> (band->gainDb), sampleRate));
    coefficients[Stage::air] = StereoBiquad::Coefficients (designAirShelf (
        settings.air.frequency, juce::Decibels::decibelsToGain<double> (settings.air.gainDb), sampleRate));
    return coefficients;
}

size_t SignalChain::framesPerDesign (const Path& path) const noexcept
{
    return static_cast<size_t> (glideDesignInterval * path.oversampler.getFactor());
}

// The filters and the drive as the glide's values say, from now on.
void SignalChain::designAtOnce (Path& path, const ParameterGlide& values) noexcept
{
    const auto settings = values.current (requested);
    path.designed = path.coefficients = designFilters (settings, hostSampleRate * path.oversampler.getFactor());
    path.designedDriveAmount = path.driveAmount = settings.driveAmount;
    path.moving = false;
    path.framesSinceDesign = 0;
}

// Sets out from the last design, reached now, towards one of the glide's values now, to be
// reached one interval later.
void SignalChain::designNext (Path& path, const ParameterGlide& values) noexcept
{
    const auto settings = values.current (requested);
    path.coefficients = path.designed;
    path.driveAmount = path.designedDriveAmount;
    path.designed = designFilters (settings, hostSampleRate * path.oversampler.getFactor());
    path.designedDriveAmount = settings.driveAmount;
    path.framesSinceDesign = 0;

    const auto perFrame = 1.0 / static_cast<double> (framesPerDesign (path));
    path.moving = path.designedDriveAmount != path.driveAmount;
    for (size_t stage = 0; stage < path.steps.size(); ++stage)
    {
        const auto& from = path.coefficients[stage];
        const auto& to = path.designed[stage];
        auto& step = path.steps[stage];
        step.b0 = (to.b0 - from.b0) * perFrame;
        step.b1 = (to.b1 - from.b1) * perFrame;
        step.b2 = (to.b2 - from.b2) * perFrame;
        step.a1 = (to.a1 - from.a1) * perFrame;
        step.a2 = (to.a2 - from.a2) * perFrame;
        for (const auto& lane : { step.b0, step.b1, step.b2, step.a1, step.a2 })
            path.moving = path.moving || lane[0] != 0.0;
    }
}

void SignalChain::process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings) noexcept
{
    jassert (isPrepared());

    requested = settings;
    if (freshStart)
    {
        // A fresh start takes every setting as it is, the bypass included, and the factor too
        // unless bypassed (a factor chosen while bypassed waits for the sound to come back, its
        // latency with it): a host may restore its state between preparing and the first block.
        engaged = !settings.bypassed;
        if (engaged)
        {
            activeIndex = juce::jlimit (0, numOversamplingChoices - 1, settings.oversamplingIndex);
            activePath().oversampler.reset();
        }
        engagement.setCurrentAndTargetValue (engaged ? 1.0f : 0.0f);
        glide.values.snapTo (settings);
        glide.designPending = false;
        activePath().voicing = Voicing::of (settings);
        designAtOnce (activePath(), glide.values);
        // The gains too: a ramp from silence would cut the first transient of every file rendered
        // offline and of every selection an editor processes with a fresh instance.
        setGainTargets (settings);
        snapGains (activePath());
        freshStart = false;
    }
    setGainTargets (settings);
    if (glide.values.setTargets (settings))
    {
        glide.designPending = true;
        glide.samplesToNextDesign = 0;
    }

    const auto numChannels = juce::jmin (buffer.getNumChannels(), numPreparedChannels);
    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(),
                                        static_cast<size_t> (numChannels),
                                        static_cast<size_t> (buffer.getNumSamples()));

    for (size_t start = 0; start < whole.getNumSamples(); start += static_cast<size_t> (maxBlockSize))
    {
        const auto length = juce::jmin (static_cast<size_t> (maxBlockSize), whole.getNumSamples() - start);
        processSlice (whole.getSubBlock (start, length));
    }
}

void SignalChain::processSlice (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto wantEngaged = !requested.bypassed;
    if (wantEngaged != engaged)
    {
        // From full bypass the chain starts afresh; in the middle of a fade out it simply goes on.
        if (wantEngaged && !engagement.isSmoothing())
            restartAfterBypass();
        engaged = wantEngaged;
        engagement.setTargetValue (engaged ? 1.0f : 0.0f);
    }

    if (!engagement.isSmoothing())
    {
        if (!engaged)
        {
            bypassDelay.process (block, getLatencySamples());
            return;
        }
        bypassDelay.remember (block);
        processEngaged (block);
        return;
    }

    // The bypassed sound is the input as late as the processed one.
    auto bypassed = juce::dsp::AudioBlock<float> (bypassBlock)
                        .getSubsetChannelBlock (0, block.getNumChannels())
                        .getSubBlock (0, block.getNumSamples());
    bypassed.copyFrom (block);
    bypassDelay.process (bypassed, getLatencySamples());
    processEngaged (block);
    crossFade (block, bypassed, engagement);
}

void SignalChain::restartAfterBypass() noexcept
{
    // Whatever changed while bypassed is taken at once: the fade in hides the step.
    auto& before = activePath();
    activeIndex = juce::jlimit (0, numOversamplingChoices - 1, requested.oversamplingIndex);
    outgoingIndex = -1;
    switchFade.active = false;

    auto& path = activePath();
    if (&path != &before)
    {
        path.mixer = before.mixer;
        path.mixer.changeRate (path.rampRate);
    }
    snapGains (path);
    glide.values.snapTo (requested);
    glide.designPending = false;
    path.voicing = Voicing::of (requested);
    designAtOnce (path, glide.values);
    settle (path);
}

void SignalChain::startRequestedChange() noexcept
{
    // One change fades at a time; another waits for it to end.
    if (!engaged || outgoingIndex >= 0 || switchFade.active)
        return;

    const auto index = juce::jlimit (0, numOversamplingChoices - 1, requested.oversamplingIndex);
    const auto voicing = Voicing::of (requested);
    if (index != activeIndex)
    {
        auto& outgoing = activePath();
        outgoingIndex = activeIndex;
        activeIndex = index;

        auto& incoming = activePath();
        incoming.voicing = voicing;
        incoming.mixer = outgoing.mixer;
        incoming.mixer.changeRate (incoming.rampRate);
        designAtOnce (incoming, glide.values);
        settle (incoming);
        factorFade.setCurrentAndTargetValue (0.0f);
        factorFade.setTargetValue (1.0f);
        return;
    }

    auto& path = activePath();
    if (voicing == path.voicing)
        return;
    switchFade.from = path.voicing;
    switchFade.states = path.states;
    // A stage that comes in starts from silence, which the fade hides; a state frozen since it
    // went out would ring with a sound that is long gone.
    for (size_t stage = 0; stage < voicing.stageOn.size(); ++stage)
        if (voicing.stageOn[stage] && !path.voicing.stageOn[stage])
            path.states[stage] = {};
    path.voicing = voicing;
    switchFade.active = true;
    switchFade.weight.reset (path.rampRate, fadeSeconds);
    switchFade.weight.setCurrentAndTargetValue (0.0f);
    switchFade.weight.setTargetValue (1.0f);
}

// A path that joins in the middle of the music first hears the last few milliseconds of input,
// so that its up-sampler and filters are in step with the signal instead of starting with a jump
// from silence.
void SignalChain::settle (Path& path) noexcept
{
    path.oversampler.reset();
    path.states = {};

    const auto savedMixer = path.mixer;
    const auto numChannels = static_cast<size_t> (numPreparedChannels);
    juce::dsp::AudioBlock<float> history (outgoingBlock);
    history = history.getSubsetChannelBlock (0, numChannels).getSubBlock (0, BypassDelay::historyLength);
    for (size_t channel = 0; channel < numChannels; ++channel)
        std::copy_n (bypassDelay.recentInput (static_cast<int> (channel)),
                     BypassDelay::historyLength,
                     history.getChannelPointer (channel));
    replaceNonFiniteBySilence (history);
    history.multiplyBy (inputGain.getCurrentValue());

    const auto factor = static_cast<size_t> (path.oversampler.getFactor());
    for (size_t start = 0; start < history.getNumSamples(); start += static_cast<size_t> (maxBlockSize))
    {
        auto slice = history.getSubBlock (
            start, juce::jmin (static_cast<size_t> (maxBlockSize), history.getNumSamples() - start));
        auto* wet = path.oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (slice));
        processOversampled (path, wet, slice.getNumSamples() * factor);
        path.oversampler.processSamplesDown (slice);
    }
    path.mixer = savedMixer;

    if (!Equaliser::areFinite (path.states))
    {
        path.oversampler.reset();
        path.states = {};
    }
}

void SignalChain::processEngaged (juce::dsp::AudioBlock<float> block) noexcept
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

    startRequestedChange();
    if (outgoingIndex < 0)
    {
        processPath (activePath(), block, glide);
        return;
    }

    // The factor fading out runs the same glide from the same point.
    auto outgoingGlide = glide;
    auto outgoing = juce::dsp::AudioBlock<float> (outgoingBlock)
                        .getSubsetChannelBlock (0, block.getNumChannels())
                        .getSubBlock (0, block.getNumSamples());
    outgoing.copyFrom (block);
    processPath (paths[static_cast<size_t> (outgoingIndex)], outgoing, outgoingGlide);
    processPath (activePath(), block, glide);
    crossFade (block, outgoing, factorFade);
    if (!factorFade.isSmoothing())
        outgoingIndex = -1;
}

void SignalChain::processPath (Path& path, juce::dsp::AudioBlock<float> block, Glide& pathGlide) noexcept
{
    const auto factor = static_cast<size_t> (path.oversampler.getFactor());
    auto* wet = path.oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (block));
    const auto numSamples = block.getNumSamples();

    // While the settings glide, the filters are redesigned every few samples, always at the same
    // distance from the start of the glide, however the host cuts the signal into blocks.
    for (size_t done = 0; done < numSamples;)
    {
        if (pathGlide.designPending && pathGlide.samplesToNextDesign == 0)
        {
            designNext (path, pathGlide.values);
            pathGlide.designPending = pathGlide.values.isGliding() || path.moving;
            pathGlide.samplesToNextDesign = glideDesignInterval;
        }
        const auto length = pathGlide.designPending
                                ? juce::jmin (numSamples - done, static_cast<size_t> (pathGlide.samplesToNextDesign))
                                : numSamples - done;
        processOversampled (path, wet + 2 * done * factor, length * factor);
        if (pathGlide.designPending)
        {
            pathGlide.values.advance (static_cast<int> (length));
            pathGlide.samplesToNextDesign -= static_cast<int> (length);
        }
        done += length;
    }

    path.oversampler.processSamplesDown (block);

    // Finite input can still overflow at extreme settings. Whatever history that reached starts
    // afresh here, so that the damage ends with this slice instead of silencing every later one.
    if (!allFinite (block) || !Equaliser::areFinite (path.states) || !Equaliser::areFinite (switchFade.states))
    {
        path.oversampler.reset();
        path.states = {};
        switchFade.states = {};
        block.clear();
    }
}

void SignalChain::shape (const Voicing& voicing,
                         const Path& path,
                         Equaliser::States& states,
                         const float* input,
                         float* output,
                         size_t numFrames) noexcept
{
    const auto motion = path.moving ? Equaliser::Motion{ &path.steps, path.framesSinceDesign } : Equaliser::Motion{};

    // While the amount glides, every frame takes the curve of its own point between two designs:
    // the drive's level follows the amount without steps.
    const auto drive = [this, &voicing, &path, numFrames] (auto precision, const float* from, float* to)
    {
        constexpr auto curvePrecision = decltype (precision)::value;
        if (path.designedDriveAmount == path.driveAmount)
        {
            curveFor (voicing.driveTypeB, path.driveAmount).process<curvePrecision> (from, to, 2 * numFrames);
            return;
        }
        const auto interval = static_cast<float> (framesPerDesign (path));
        for (size_t i = 0; i < numFrames; ++i)
        {
            const auto along = static_cast<float> (path.framesSinceDesign + i) / interval;
            const auto amount = path.driveAmount + (path.designedDriveAmount - path.driveAmount) * along;
            storeFrame (to + 2 * i,
                        curveFor (voicing.driveTypeB, amount).process<curvePrecision> (loadFrame (from + 2 * i)));
        }
    };
    using Exact = std::integral_constant<DriveCurve::Precision, DriveCurve::Precision::exact>;
    using Fast = std::integral_constant<DriveCurve::Precision, DriveCurve::Precision::fast>;

    const auto* equaliserInput = input;
    if (voicing.driveOn && !voicing.drivePostEq)
    {
        drive (Exact{}, input, output);
        equaliserInput = output;
    }
    Equaliser::process (
        numFrames,
        voicing.stageOn,
        path.coefficients,
        states,
        [equaliserInput] (size_t i) { return loadFrame (equaliserInput + 2 * i); },
        [output] (size_t i, StereoSample y) { storeFrame (output + 2 * i, y); },
        motion);
    if (voicing.driveOn && voicing.drivePostEq)
        drive (Fast{}, output, output);
}

// The general way through, for while a switch fades or the settings glide: the voicing
// (or both voicings) shaped into frames of their own, then cross-faded and mixed frame by frame.
void SignalChain::processWhileChanging (Path& path, float* wet, size_t numFrames) noexcept
{
    auto* after = shapedFrames.data();
    shape (path.voicing, path, path.states, wet, after, numFrames);
    const auto fading = switchFade.active && &path == &activePath();
    auto* before = fadingFrames.data();
    if (fading)
        shape (switchFade.from, path, switchFade.states, wet, before, numFrames);

    auto& mix = path.mixer;
    for (size_t i = 0; i < numFrames; ++i)
    {
        auto shaped = loadFrame (after + 2 * i);
        if (fading)
        {
            const auto weight = splat (switchFade.weight.getNextValue());
            shaped = shaped * weight + loadFrame (before + 2 * i) * (splat (1.0f) - weight);
        }
        storeFrame (wet + 2 * i, mix.process (shaped, loadFrame (wet + 2 * i)));
    }
    if (fading && !switchFade.weight.isSmoothing())
        switchFade.active = false;
}

void SignalChain::processOversampled (Path& path, float* wet, size_t numFrames) noexcept
{
    if ((switchFade.active && &path == &activePath()) || path.moving)
    {
        processWhileChanging (path, wet, numFrames);
        path.framesSinceDesign += numFrames;
        return;
    }

    // The up-sampled input stays in `wet` as the dry signal until the mix writes over it. The
    // drive runs over all the interleaved samples at once, four at a time, in `shaped`; it holds
    // no state, so left and right may share a quad.
    const auto numSamples = 2 * numFrames;
    auto* shaped = shapedFrames.data();
    const auto& voicing = path.voicing;
    const auto drive = curveFor (voicing.driveTypeB, path.driveAmount);

    auto mix = path.mixer;
    const auto steady = mix.steadyShares();
    const auto mixSample = [&mix, &steady] (StereoSample equalisedSample, StereoSample drySample)
    { return steady ? steady->apply (equalisedSample, drySample) : mix.process (equalisedSample, drySample); };

    if (voicing.driveOn && voicing.drivePostEq)
    {
        Equaliser::process (
            numFrames,
            voicing.stageOn,
            path.coefficients,
            path.states,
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
                [&drive, &steady] (StereoSample equalisedQuad, StereoSample dryQuad)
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
        if (voicing.driveOn)
        {
            // Before the EQ the curve's last bit matters: the low bands' long, resonant responses
            // at high oversampling would carry a last-bit change in their input a long way.
            drive.process<DriveCurve::Precision::exact> (wet, shaped, numSamples);
        }
        const auto* equaliserInput = voicing.driveOn ? shaped : wet;
        Equaliser::process (
            numFrames,
            voicing.stageOn,
            path.coefficients,
            path.states,
            [equaliserInput] (size_t i) { return loadFrame (equaliserInput + 2 * i); },
            [wet, &mixSample] (size_t i, StereoSample y)
            { storeFrame (wet + 2 * i, mixSample (y, loadFrame (wet + 2 * i))); });
    }
    path.mixer = mix;
}
} // namespace dsp
