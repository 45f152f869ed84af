#include "PolyphaseOversampler.h"

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace dsp
{
namespace
{
    using FilterDesign = juce::dsp::FilterDesign<float>;

    // One first-order allpass section of the framework's half-band filters, in its order of
    // operations: y = a x + s, then s = x - a y.
    inline StereoSample allpass (StereoSample x, StereoSample alpha, StereoSample& state) noexcept
    {
        const auto y = (alpha * x) + state;
        state = x - (alpha * y);
        return y;
    }

    // One direction of one stage as the block loop holds it: runs a frame pair through the
    // allpasses, pair by pair; the delayed lanes of an odd cascade's last pair pass their input
    // through untouched.
    template <int numAllpasses> struct Cascade
    {
        static constexpr size_t numPairs = (numAllpasses + 1) / 2;
        static constexpr bool lastPairDirectOnly = numAllpasses % 2 != 0;

        void load (const StereoSample* liveAlphas, const StereoSample* liveStates) noexcept
        {
            std::copy (liveAlphas, liveAlphas + numPairs, alphas.begin());
            std::copy (liveStates, liveStates + numPairs, states.begin());
        }

        StereoSample process (StereoSample x) noexcept
        {
            for (size_t pair = 0; pair < numPairs; ++pair)
            {
                const auto y = allpass (x, alphas[pair], states[pair]);
                // One shuffle keeps the direct lanes of y and the delayed lanes of x.
                x = (lastPairDirectOnly && pair == numPairs - 1) ? __builtin_shufflevector (y, x, 0, 1, 6, 7) : y;
            }
            return x;
        }

        std::array<StereoSample, numPairs> alphas, states;
    };

    // The stages of one factor, host rate first, with the cascades' lengths fixed at compile time
    // so that their states can live in registers.
    template <int... lengths> struct CascadeChain
    {
        static constexpr size_t numStages = sizeof...(lengths);

        CascadeChain (const StereoSample* const* alphas, StereoSample* const* states) noexcept
        {
            forEachStage ([&] (auto& cascade, size_t stage) { cascade.load (alphas[stage], states[stage]); });
        }

        void storeStates (StereoSample* const* states) noexcept
        {
            forEachStage ([&] (auto& cascade, size_t stage)
                          { std::copy (cascade.states.begin(), cascade.states.end(), states[stage]); });
        }

        template <typename Function> void forEachStage (Function&& function) noexcept
        {
            forEachStage (function, std::make_index_sequence<numStages>{});
        }

        template <typename Function, size_t... stages>
        void forEachStage (Function& function, std::index_sequence<stages...>) noexcept
        {
            (function (std::get<stages> (cascades), stages), ...);
        }

        std::tuple<Cascade<lengths>...> cascades;
    };

    // Each frame feeds both branches of a stage; the direct branch gives the even output frame
    // and the delayed branch the odd one, so the four lanes are two consecutive output frames,
    // each of which goes on through the next stage in turn.
    template <int... lengths> struct UpsamplingChain : CascadeChain<lengths...>
    {
        using CascadeChain<lengths...>::CascadeChain;
        static constexpr auto lastStage = sizeof...(lengths) - 1;

        // Up-samples one frame, given in both halves, from `stage` on; returns the end of the output.
        template <size_t stage = 0> float* process (StereoSample frameTwice, float* output) noexcept
        {
            const auto pair = std::get<stage> (this->cascades).process (frameTwice);
            if constexpr (stage == lastStage)
            {
                std::memcpy (output, &pair, sizeof (pair));
                return output + 4;
            }
            else
            {
                output = process<stage + 1> (__builtin_shufflevector (pair, pair, 0, 1, 0, 1), output);
                return process<stage + 1> (__builtin_shufflevector (pair, pair, 2, 3, 2, 3), output);
            }
        }
    };

    // Each pair of frames goes even to a stage's direct branch and odd to its delayed one; an
    // output frame is the mean of the direct branch's output and the delayed branch's previous
    // one, and the pairs a stage takes are the next stage's output frames two by two.
    template <int... lengths> struct DownsamplingChain : CascadeChain<lengths...>
    {
        static constexpr auto lastStage = sizeof...(lengths) - 1;

        DownsamplingChain (const StereoSample* const* alphas,
                           StereoSample* const* states,
                           const StereoSample* const* liveDelays) noexcept
            : CascadeChain<lengths...> (alphas, states)
        {
            for (size_t stage = 0; stage <= lastStage; ++stage)
                delays[stage] = *liveDelays[stage];
        }

        void storeStates (StereoSample* const* states, StereoSample* const* liveDelays) noexcept
        {
            CascadeChain<lengths...>::storeStates (states);
            for (size_t stage = 0; stage <= lastStage; ++stage)
                *liveDelays[stage] = delays[stage];
        }

        // Down-samples into one frame of `stage`'s lower rate from the input onwards; advances it.
        template <size_t stage = 0> StereoSample process (const float*& input) noexcept
        {
            StereoSample pair;
            if constexpr (stage == lastStage)
            {
                std::memcpy (&pair, input, sizeof (pair));
                input += 4;
            }
            else
            {
                const auto even = process<stage + 1> (input);
                const auto odd = process<stage + 1> (input);
                pair = __builtin_shufflevector (even, odd, 0, 1, 4, 5);
            }
            const auto y = std::get<stage> (this->cascades).process (pair);
            const auto frame = (delays[stage] + y) * splat (0.5f);
            delays[stage] = __builtin_shufflevector (y, y, 2, 3, 2, 3);
            return frame;
        }

        std::array<StereoSample, sizeof...(lengths)> delays;
    };

    template <typename Chain>
    void upsample (const StereoSample* const* alphas,
                   StereoSample* const* states,
                   const float* input,
                   float* output,
                   size_t numInputFrames) noexcept
    {
        Chain chain (alphas, states);
        for (size_t i = 0; i < numInputFrames; ++i)
            output = chain.process (loadFrameTwice (input + 2 * i), output);
        chain.storeStates (states);
    }

    template <typename Chain>
    void downsample (const StereoSample* const* alphas,
                     StereoSample* const* states,
                     StereoSample* const* delays,
                     const float* input,
                     float* output,
                     size_t numOutputFrames) noexcept
    {
        Chain chain (alphas, states, delays);
        for (size_t i = 0; i < numOutputFrames; ++i)
            storeFrame (output + 2 * i, chain.process (input));
        chain.storeStates (states, delays);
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
        jassert (stage.up.numAllpasses == upsamplingLengths[(size_t) n]);
        jassert (stage.down.numAllpasses == downsamplingLengths[(size_t) n]);
    }

    latency = juce::dsp::Oversampling<float> (
                  1, (size_t) numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
                  .getLatencyInSamples();

    hostFrames.assign (2 * maximumHostSamples, 0.0f);
    oversampledFrames.assign ((2 * maximumHostSamples) << numStages, 0.0f);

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
    jassert (2 * numSamples <= hostFrames.size());

    const auto* left = input.getChannelPointer (0);
    const auto* right = input.getNumChannels() >= 2 && numPreparedChannels >= 2 ? input.getChannelPointer (1) : nullptr;
    for (size_t i = 0; i < numSamples; ++i)
    {
        hostFrames[2 * i] = left[i];
        hostFrames[2 * i + 1] = right != nullptr ? right[i] : 0.0f;
    }
    if (numStages == 0)
        return hostFrames.data();

    std::array<const StereoSample*, maxFactorExponent> alphas{};
    std::array<StereoSample*, maxFactorExponent> states{};
    for (size_t n = 0; n < (size_t) numStages; ++n)
    {
        alphas[n] = stages[n].up.alphas.data();
        states[n] = stages[n].up.states.data();
    }
    constexpr auto& lengths = upsamplingLengths;
    // The chain type comes in as a null pointer to it.
    const auto run = [&] (auto* chain)
    {
        upsample<std::remove_pointer_t<decltype (chain)>> (
            alphas.data(), states.data(), hostFrames.data(), oversampledFrames.data(), numSamples);
    };
    if (numStages == 1)
        run (static_cast<UpsamplingChain<lengths[0]>*> (nullptr));
    else if (numStages == 2)
        run (static_cast<UpsamplingChain<lengths[0], lengths[1]>*> (nullptr));
    else
        run (static_cast<UpsamplingChain<lengths[0], lengths[1], lengths[2]>*> (nullptr));

    for (size_t n = 0; n < (size_t) numStages; ++n)
        stages[n].up.snapStatesToZero();
    return oversampledFrames.data();
}

void PolyphaseOversampler::processSamplesDown (const juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numSamples = output.getNumSamples();
    jassert (2 * numSamples <= hostFrames.size());

    if (numStages > 0)
    {
        std::array<const StereoSample*, maxFactorExponent> alphas{};
        std::array<StereoSample*, maxFactorExponent> states{}, delays{};
        for (size_t n = 0; n < (size_t) numStages; ++n)
        {
            alphas[n] = stages[n].down.alphas.data();
            states[n] = stages[n].down.states.data();
            delays[n] = &stages[n].downDelay;
        }
        constexpr auto& lengths = downsamplingLengths;
        const auto run = [&] (auto* chain)
        {
            downsample<std::remove_pointer_t<decltype (chain)>> (
                alphas.data(), states.data(), delays.data(), oversampledFrames.data(), hostFrames.data(), numSamples);
        };
        if (numStages == 1)
            run (static_cast<DownsamplingChain<lengths[0]>*> (nullptr));
        else if (numStages == 2)
            run (static_cast<DownsamplingChain<lengths[0], lengths[1]>*> (nullptr));
        else
            run (static_cast<DownsamplingChain<lengths[0], lengths[1], lengths[2]>*> (nullptr));

        for (size_t n = 0; n < (size_t) numStages; ++n)
            stages[n].down.snapStatesToZero();
    }

    auto* left = output.getChannelPointer (0);
    auto* right = output.getNumChannels() >= 2 && numPreparedChannels >= 2 ? output.getChannelPointer (1) : nullptr;
    for (size_t i = 0; i < numSamples; ++i)
    {
        left[i] = hostFrames[2 * i];
        if (right != nullptr)
            right[i] = hostFrames[2 * i + 1];
    }
}
} // namespace dsp
