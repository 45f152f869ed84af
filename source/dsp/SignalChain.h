#pragma once

#include "BiquadPipeline.h"
#include "ChainSettings.h"
#include "CpuFeatures.h"
#include "Drive.h"
#include "PolyphaseOversampler.h"
#include "StereoBiquad.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace dsp
{
// Everything that runs on the audio thread: input gain, up-sampling, drive, low cut, three
// peaking bands, air shelf, dry/wet mix and output gain, down-sampling.
//
// All four oversampling factors are built in prepare(), so that switching between them while
// playing allocates nothing on the audio thread. Mono or stereo: a buffer's further channels are
// left alone.
class SignalChain
{
public:
    static constexpr int numOversamplingChoices = 4;
    static constexpr double rampSeconds = 0.02;

    // Builds the oversamplers for blocks of up to `maximumBlockSize` samples and selects
    // `oversamplingIndex`. Allocates; call it off the audio thread.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels, int oversamplingIndex);
    bool isPrepared() const noexcept { return activeIndex >= 0; }

    // Makes `index` the active factor as a fresh preparation would: new filter histories for the
    // oversamplers and the equaliser, every gain ramp finished. Allocates nothing.
    void selectOversampling (int index) noexcept;
    int getOversamplingIndex() const noexcept { return activeIndex; }
    int getOversamplingFactor() const noexcept { return 1 << juce::jmax (0, activeIndex); }

    // Integer part of the active up/down-sampling latency, in host samples.
    int getLatencySamples() const noexcept;

    // Clears the equaliser's filter states; the gains and oversamplers are left alone.
    void reset() noexcept;

    // Processes the buffer in place with this block's settings. Blocks longer than the prepared
    // maximum are processed in slices.
    void process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings) noexcept;

private:
    void setGainTargets (const ChainSettings& settings) noexcept;
    void designFilters (const ChainSettings& settings) noexcept;
    void resetGains() noexcept;
    void processSlice (juce::dsp::AudioBlock<float> block, const ChainSettings& settings) noexcept;
    void processOversampled (float* wet, size_t numFrames, const ChainSettings& settings) noexcept;

    // The five filters in stage order. Those that are on run as one pipeline over a block,
    // which keeps their states in registers meanwhile.
    struct Equaliser
    {
        enum Stage
        {
            lowCut,
            low,
            mid,
            high,
            air,
            numStages
        };
        using States = std::array<StereoBiquad::State, numStages>;

        // Runs `numFrames` frames from input (i) through the filters that are on into
        // output (i, y), in order; see BiquadPipeline::process().
        template <typename Input, typename Output>
        void process (size_t numFrames, const ChainSettings& settings, Input&& input, Output&& output) noexcept
        {
            const bool on[numStages] = {
                settings.lowCutOn, settings.low.on, settings.mid.on, settings.high.on, settings.air.on
            };
            ActiveCoefficients activeCoefficients{};
            ActiveStates activeStates{};
            int numActive = 0;
            for (size_t stage = 0; stage < numStages; ++stage)
                if (on[stage])
                {
                    activeCoefficients[(size_t) numActive] = &coefficients[stage];
                    activeStates[(size_t) numActive++] = &states[stage];
                }

            if (numActive == 0)
            {
                for (size_t i = 0; i < numFrames; ++i)
                    output (i, input (i));
                return;
            }
#if SOMBRIX2_RUNTIME_AVX
            if (cpu::hasAvx())
            {
                runTwoToARegister (numActive, numFrames, activeCoefficients, activeStates, input, output);
                return;
            }
#endif
            run<StereoDouble> (numActive, numFrames, activeCoefficients, activeStates, input, output);
        }

        using ActiveCoefficients = std::array<const StereoBiquad::Coefficients*, numStages>;
        using ActiveStates = std::array<StereoBiquad::State*, numStages>;

        // The active filters as one pipeline of `Lanes`; inlined into its caller, so that under
        // runTwoToARegister() it is built with AVX.
        template <typename Lanes, typename Input, typename Output>
        __attribute__ ((always_inline)) static void run (int numActive,
                                                         size_t numFrames,
                                                         const ActiveCoefficients& activeCoefficients,
                                                         const ActiveStates& activeStates,
                                                         Input& input,
                                                         Output& output) noexcept
        {
            const auto runPipeline = [&](auto pipelineLength) __attribute__ ((always_inline))
            {
                BiquadPipeline<Lanes, decltype (pipelineLength)::value> pipeline (activeCoefficients.data(),
                                                                                  activeStates.data());
                pipeline.process (numFrames, input, output);
                pipeline.storeStates (activeStates.data());
            };
            switch (numActive)
            {
                case 1:
                    runPipeline (std::integral_constant<int, 1>{});
                    break;
                case 2:
                    runPipeline (std::integral_constant<int, 2>{});
                    break;
                case 3:
                    runPipeline (std::integral_constant<int, 3>{});
                    break;
                case 4:
                    runPipeline (std::integral_constant<int, 4>{});
                    break;
                default:
                    runPipeline (std::integral_constant<int, 5>{});
                    break;
            }
        }

#if SOMBRIX2_RUNTIME_AVX
        // Two filters to a register: four double lanes where the processor has AVX.
        template <typename Input, typename Output>
        __attribute__ ((target ("avx"))) static void runTwoToARegister (int numActive,
                                                                        size_t numFrames,
                                                                        const ActiveCoefficients& activeCoefficients,
                                                                        const ActiveStates& activeStates,
                                                                        Input& input,
                                                                        Output& output) noexcept
        {
            run<DoubleQuad> (numActive, numFrames, activeCoefficients, activeStates, input, output);
        }
#endif

        bool hasFiniteStates() const noexcept
        {
            return std::all_of (states.begin(), states.end(), [] (const auto& state) { return state.isFinite(); });
        }

        std::array<StereoBiquad::Coefficients, numStages> coefficients;
        States states;
    };

    // Linear 20 ms ramps at the oversampled rate; they start at silence, so a new instance fades in.
    struct Mixer
    {
        juce::SmoothedValue<float> dryGain, wetGain, outputGain;

        // The shares of one sample.
        struct Shares
        {
            StereoSample dry, wet, output;

            StereoSample apply (StereoSample shaped, StereoSample drySample) const noexcept
            {
                return ((shaped * wet) + (drySample * dry)) * output;
            }
        };

        // When no ramp is running every sample gets the targets: then they are taken once.
        std::optional<Shares> steadyShares() const noexcept
        {
            if (dryGain.isSmoothing() || wetGain.isSmoothing() || outputGain.isSmoothing())
                return std::nullopt;
            return Shares{ splat (dryGain.getTargetValue()),
                           splat (wetGain.getTargetValue()),
                           splat (outputGain.getTargetValue()) };
        }

        // Advances the ramps by one sample.
        StereoSample process (StereoSample shaped, StereoSample dry) noexcept
        {
            const auto wetShare = splat (wetGain.getNextValue());
            const auto dryShare = splat (dryGain.getNextValue());
            return Shares{ dryShare, wetShare, splat (outputGain.getNextValue()) }.apply (shaped, dry);
        }
    };

    Equaliser equaliser;
    Mixer mixer;
    DriveCurve drive;

    // One up/down-sampler per factor. The dry path needs no second one: fed the same input from
    // the same fresh state, it would produce exactly the samples the wet path starts from.
    std::array<PolyphaseOversampler, numOversamplingChoices> oversamplers;
    int activeIndex = -1;
    double hostSampleRate = 0.0;
    int maxBlockSize = 0;
    int numPreparedChannels = 0;

    // The equalised (and driven) signal of one slice at the highest oversampled rate, in
    // interleaved left/right frames like the oversampler's.
    std::vector<float> shapedFrames;

    // Like the mixer's ramps, at the host rate.
    juce::SmoothedValue<float> inputGain;
};
} // namespace dsp
