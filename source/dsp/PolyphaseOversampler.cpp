#include "PolyphaseOversampler.h"

#include <cstring>
#include <utility>

namespace dsp
{
namespace
{
    using FilterDesign = juce::dsp::FilterDesign<float>;

    // Runs `function` with the allpass count as a compile-time constant, so that each cascade
    // length gets a loop whose states the compiler can keep in registers.
    template <typename Function, int... counts>
    void withCount (int count, Function& function, std::integer_sequence<int, counts...>) noexcept
    {
        const bool known =
            ((count == counts + 1 && (function (std::integral_constant<int, counts + 1>{}), true)) || ...);
        jassert (known);
        juce::ignoreUnused (known);
    }

    // One first-order allpass section of the framework's half-band filters, in its order of
    // operations: y = a x + s, then s = x - a y.
    inline StereoSample allpass (StereoSample x, StereoSample alpha, StereoSample& state) noexcept
    {
        const auto y = (alpha * x) + state;
        state = x - (alpha * y);
        return y;
    }

    // Runs a sample through one direction's cascade, pair by pair; the delayed lanes of an odd
    // cascade's last pair pass their input through untouched.
    template <int numAllpasses> struct Cascade
    {
        static constexpr size_t numPairs = (numAllpasses + 1) / 2;
        static constexpr bool lastPairDirectOnly = numAllpasses % 2 != 0;

        StereoSample process (StereoSample x) noexcept
        {
            for (size_t pair = 0; pair < numPairs; ++pair)
            {
                const auto y = allpass (x, alphas[pair], states[pair]);
                x = (lastPairDirectOnly && pair == numPairs - 1) ? select (directLanes(), y, x) : y;
            }
            return x;
        }

        static LaneMask directLanes() noexcept { return LaneMask{ -1, -1, 0, 0 }; }

        std::array<StereoSample, numPairs> alphas, states;
    };

    template <int numAllpasses>
    Cascade<numAllpasses> loadCascade (const StereoSample* alphas, const StereoSample* states) noexcept
    {
        Cascade<numAllpasses> cascade;
        std::copy (alphas, alphas + cascade.numPairs, cascade.alphas.begin());
        std::copy (states, states + cascade.numPairs, cascade.states.begin());
        return cascade;
    }

    // Each input frame feeds both branches; the direct branch gives the even output frame and
    // the delayed branch the odd one, so the four lanes are two consecutive output frames.
    template <int numAllpasses>
    void upsample (const StereoSample* alphas,
                   StereoSample* liveStates,
                   const float* input,
                   float* output,
                   size_t numInputFrames) noexcept
    {
        auto cascade = loadCascade<numAllpasses> (alphas, liveStates);
        for (size_t i = 0; i < numInputFrames; ++i)
        {
            const auto pair = cascade.process (loadFrameTwice (input + 2 * i));
            std::memcpy (output + 4 * i, &pair, sizeof (pair));
        }
        std::copy (cascade.states.begin(), cascade.states.end(), liveStates);
    }

    // Each pair of input frames goes even to the direct branch and odd to the delayed one; an
    // output frame is the mean of the direct branch's output and the delayed branch's previous one.
    template <int numAllpasses>
    void downsample (const StereoSample* alphas,
                     StereoSample* liveStates,
                     StereoSample& liveDelay,
                     const float* input,
                     float* output,
                     size_t numOutputFrames) noexcept
    {
        auto cascade = loadCascade<numAllpasses> (alphas, liveStates);
        auto delay = liveDelay;
        for (size_t i = 0; i < numOutputFrames; ++i)
        {
            StereoSample pair;
            std::memcpy (&pair, input + 4 * i, sizeof (pair));
            const auto y = cascade.process (pair);
            const auto frame = (delay + y) * splat (0.5f);
            storeFrame (output + 2 * i, frame);
            delay = __builtin_shufflevector (y, y, 2, 3, 2, 3);
        }
        std::copy (cascade.states.begin(), cascade.states.end(), liveStates);
        liveDelay = delay;
    }
} // namespace

void PolyphaseOversampler::AllpassCascade::assign (const FilterDesign::IIRPolyphaseAllpassStructure& design)
{
    // The framework lists the direct branch's coefficients, then the delayed branch's after the
    // latter's leading one-sample delay, and splits the list again by count when it processes.
    juce::Array<float> list;
    for (auto* section : design.directPath)
        list.add (section->coefficients[0]);
    for (int i = 1; i < design.delayedPath.size(); ++i)
        list.add (design.delayedPath[i]->coefficients[0]);

    numAllpasses = list.size();
    jassert (numAllpasses >= 1 && numAllpasses <= 2 * maxAllpassPairs);
    const auto numDelayed = numAllpasses / 2;
    const auto numDirect = numAllpasses - numDelayed;

    alphas = {};
    states = {};
    for (int pair = 0; pair < numDirect; ++pair)
    {
        auto& lanes = alphas[(size_t) pair];
        lanes[0] = lanes[1] = list[pair];
        if (pair < numDelayed)
            lanes[2] = lanes[3] = list[numDirect + pair];
    }
}

void PolyphaseOversampler::AllpassCascade::snapStatesToZero() noexcept
{
    for (auto& state : states)
        for (int lane = 0; lane < 4; ++lane)
        {
            auto value = state[lane];
            juce::dsp::util::snapToZero (value);
            state[lane] = value;
        }
}

void PolyphaseOversampler::prepare (int factorExponent, int numChannels, size_t maximumHostSamples)
{
    jassert (factorExponent >= 0 && factorExponent <= maxFactorExponent);
    jassert (numChannels == 1 || numChannels == 2);
    numStages = juce::jlimit (0, maxFactorExponent, factorExponent);
    numPreparedChannels = juce::jlimit (1, 2, numChannels);

    // The framework's maximum-quality settings per stage: the first stage, at the host rate,
    // gets the narrower transition band, and each later one 10 dB less attenuation.
    for (int n = 0; n < numStages; ++n)
    {
        const auto widthUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const auto widthDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
        auto& stage = stages[(size_t) n];
        stage.up.assign (
            FilterDesign::designIIRLowpassHalfBandPolyphaseAllpassMethod (widthUp, -90.0f + 10.0f * (float) n));
        stage.down.assign (
            FilterDesign::designIIRLowpassHalfBandPolyphaseAllpassMethod (widthDown, -75.0f + 10.0f * (float) n));
    }

    latency = juce::dsp::Oversampling<float> (
                  1, (size_t) numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
                  .getLatencyInSamples();

    for (size_t rate = 0; rate < frames.size(); ++rate)
        frames[rate].assign (rate <= (size_t) numStages ? (2 * maximumHostSamples) << rate : 0, 0.0f);

    reset();
}

void PolyphaseOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        stage.up.states = {};
        stage.down.states = {};
        stage.downDelay = StereoSample{};
    }
}

float* PolyphaseOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto numSamples = input.getNumSamples();
    jassert (2 * numSamples <= frames[0].size());

    const auto* left = input.getChannelPointer (0);
    const auto* right = input.getNumChannels() >= 2 && numPreparedChannels >= 2 ? input.getChannelPointer (1) : nullptr;
    auto* hostFrames = frames[0].data();
    for (size_t i = 0; i < numSamples; ++i)
    {
        hostFrames[2 * i] = left[i];
        hostFrames[2 * i + 1] = right != nullptr ? right[i] : 0.0f;
    }

    auto numFrames = numSamples;
    for (size_t n = 0; n < (size_t) numStages; ++n)
    {
        auto& cascade = stages[n].up;
        auto run = [&] (auto count)
        {
            upsample<decltype (count)::value> (
                cascade.alphas.data(), cascade.states.data(), frames[n].data(), frames[n + 1].data(), numFrames);
        };
        withCount (cascade.numAllpasses, run, std::make_integer_sequence<int, 2 * maxAllpassPairs>{});
        cascade.snapStatesToZero();
        numFrames *= 2;
    }
    return frames[(size_t) numStages].data();
}

void PolyphaseOversampler::processSamplesDown (const juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numSamples = output.getNumSamples();
    jassert (2 * numSamples <= frames[0].size());

    for (auto n = (size_t) numStages; n-- > 0;)
    {
        auto& stage = stages[n];
        auto run = [&] (auto count)
        {
            downsample<decltype (count)::value> (stage.down.alphas.data(),
                                                 stage.down.states.data(),
                                                 stage.downDelay,
                                                 frames[n + 1].data(),
                                                 frames[n].data(),
                                                 numSamples << n);
        };
        withCount (stage.down.numAllpasses, run, std::make_integer_sequence<int, 2 * maxAllpassPairs>{});
        stage.down.snapStatesToZero();
    }

    auto* left = output.getChannelPointer (0);
    auto* right = output.getNumChannels() >= 2 && numPreparedChannels >= 2 ? output.getChannelPointer (1) : nullptr;
    const auto* hostFrames = frames[0].data();
    for (size_t i = 0; i < numSamples; ++i)
    {
        left[i] = hostFrames[2 * i];
        if (right != nullptr)
            right[i] = hostFrames[2 * i + 1];
    }
}
} // namespace dsp
