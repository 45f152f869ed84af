#pragma once

#include "BiquadPipeline.h"
#include "BypassDelay.h"
#include "ChainSettings.h"
#include "CpuFeatures.h"
#include "Drive.h"
#include "ParameterGlide.h"
#include "PolyphaseOversampler.h"
#include "SmoothRamp.h"
#include "StereoBiquad.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace dsp
{
// Everything that runs on the audio thread: input gain, up-sampling, drive, low cut, three
// peaking bands, air shelf, dry/wet mix and output gain, down-sampling, and the bypass.
//
// Nothing changes at once. Gains and the mix ramp over 20 ms; the filters and the drive glide to
// new settings (ParameterGlide), redesigned every few samples on the way; a switch, the bypass and
// a new oversampling factor cross-fade from the sound before to the sound after. Settings that
// hold still take the same path, and produce the same samples, as they always did.
//
// All four oversampling factors are built in prepare(), so that switching between them while
// playing allocates nothing on the audio thread. Mono or stereo: a buffer's further channels are
// left alone.
class SignalChain
{
public:
    static constexpr int numOversamplingChoices = 4;
    static constexpr double rampSeconds = 0.02;
    // Switches, the bypass and the oversampling factor.
    static constexpr double fadeSeconds = 0.01;
    // While the filters glide they are redesigned this often, in host samples, and move from one
    // design to the next frame by frame.
    static constexpr int glideDesignInterval = 32;

    // Builds the oversamplers for blocks of up to `maximumBlockSize` samples and selects
    // `oversamplingIndex` as a fresh start. Allocates; call it off the audio thread.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels, int oversamplingIndex);
    bool isPrepared() const noexcept { return activeIndex >= 0; }

    // The factor in force: during a change, the one being faded in.
    int getOversamplingIndex() const noexcept { return activeIndex; }
    int getOversamplingFactor() const noexcept { return 1 << juce::jmax (0, activeIndex); }

    // Integer part of the active up/down-sampling latency, in host samples.
    int getLatencySamples() const noexcept;

    // Clears the equaliser's filter states; the gains and oversamplers are left alone.
    void reset() noexcept;

    // Processes the buffer in place with this block's settings. Blocks longer than the prepared
    // maximum are processed in slices. Bypassed, the buffer comes out untouched, as late as the
    // latency; a new oversampling factor is taken up only when not bypassed.
    void process (juce::AudioBuffer<float>& buffer, const ChainSettings& settings) noexcept;

private:
    // Which stages are in, and how the drive is set: what a switch changes.
    struct Voicing
    {
        std::array<bool, 5> stageOn{};
        bool driveOn = false, drivePostEq = true, driveTypeB = false;

        static Voicing of (const ChainSettings& settings) noexcept
        {
            return { { settings.lowCutOn, settings.low.on, settings.mid.on, settings.high.on, settings.air.on },
                     settings.driveOn,
                     settings.drivePostEq,
                     settings.driveTypeB };
        }
        bool operator== (const Voicing& other) const noexcept
        {
            return stageOn == other.stageOn && driveOn == other.driveOn && drivePostEq == other.drivePostEq &&
                   driveTypeB == other.driveTypeB;
        }
    };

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

        using Coefficients = std::array<StereoBiquad::Coefficients, numStages>;

        // Coefficients on their way from one design to the next: `steps` per frame, and the
        // frame of the first one to come, counted from the design.
        struct Motion
        {
            const Coefficients* steps; // null: the coefficients hold still
            size_t framesSinceDesign;
        };

        // Runs `numFrames` frames from input (i) through the filters that are on into
        // output (i, y), in order; see BiquadPipeline::process(). With a motion the coefficients
        // glide along it.
        template <typename Input, typename Output>
        static void process (size_t numFrames,
                             const std::array<bool, numStages>& on,
                             const Coefficients& coefficients,
                             States& states,
                             Input&& input,
                             Output&& output,
                             Motion motion = Motion{ nullptr, 0 }) noexcept
        {
            Active active{};
            int numActive = 0;
            for (size_t stage = 0; stage < numStages; ++stage)
                if (on[stage])
                {
                    active.coefficients[(size_t) numActive] = &coefficients[stage];
                    active.steps[(size_t) numActive] = motion.steps != nullptr ? &(*motion.steps)[stage] : nullptr;
                    active.states[(size_t) numActive++] = &states[stage];
                }
            active.framesSinceDesign = motion.framesSinceDesign;

            if (numActive == 0)
            {
                for (size_t i = 0; i < numFrames; ++i)
                    output (i, input (i));
                return;
            }
            if (motion.steps != nullptr)
                runOnAnyProcessor<true> (numActive, numFrames, active, input, output);
            else
                runOnAnyProcessor<false> (numActive, numFrames, active, input, output);
        }

        // The filters that are on, in order.
        struct Active
        {
            std::array<const StereoBiquad::Coefficients*, numStages> coefficients, steps;
            std::array<StereoBiquad::State*, numStages> states;
            size_t framesSinceDesign = 0;
        };

        template <bool gliding, typename Input, typename Output>
        __attribute__ ((always_inline)) static void
        runOnAnyProcessor (int numActive, size_t numFrames, const Active& active, Input& input, Output& output) noexcept
        {
#if SOMBRIX2_RUNTIME_AVX
            if (cpu::hasAvx())
            {
                runTwoToARegister<gliding> (numActive, numFrames, active, input, output);
                return;
            }
#endif
            run<StereoDouble, gliding> (numActive, numFrames, active, input, output);
        }

        // The active filters as one pipeline of `Lanes`; inlined into its caller, so that under
        // runTwoToARegister() it is built with AVX.
        template <typename Lanes, bool gliding, typename Input, typename Output>
        __attribute__ ((always_inline)) static void
        run (int numActive, size_t numFrames, const Active& active, Input& input, Output& output) noexcept
        {
            const auto runPipeline = [&](auto pipelineLength) __attribute__ ((always_inline))
            {
                BiquadPipeline<Lanes, decltype (pipelineLength)::value, gliding> pipeline (
                    active.coefficients.data(), active.states.data(), active.steps.data(), active.framesSinceDesign);
                pipeline.process (numFrames, input, output);
                pipeline.storeStates (active.states.data());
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
        template <bool gliding, typename Input, typename Output>
        __attribute__ ((target ("avx"))) static void
        runTwoToARegister (int numActive, size_t numFrames, const Active& active, Input& input, Output& output) noexcept
        {
            run<DoubleQuad, gliding> (numActive, numFrames, active, input, output);
        }
#endif

        static bool areFinite (const States& states) noexcept
        {
            return std::all_of (states.begin(), states.end(), [] (const auto& state) { return state.isFinite(); });
        }
    };

    // 20 ms ramps at the oversampled rate; they start at silence, so a new instance fades in.
    struct Mixer
    {
        SmoothRamp<float> dryGain, wetGain, outputGain;

        void changeRate (double sampleRate) noexcept
        {
            for (auto* gain : { &dryGain, &wetGain, &outputGain })
                gain->changeRate (sampleRate, rampSeconds);
        }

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

    // One oversampling factor's own up/down-sampler, filters and ramps. The dry path needs no
    // up-sampler of its own: fed the same input from the same state, it would produce exactly the
    // samples the wet path starts from.
    struct Path
    {
        PolyphaseOversampler oversampler;
        double rampRate = 0.0;
        Voicing voicing;
        Equaliser::States states{};
        // While the settings glide, the filters and the drive move along straight lines from the
        // last design (`coefficients`, `driveAmount`) to the latest (`designed`,
        // `designedDriveAmount`) between two designs. Held still, the two are the same.
        Equaliser::Coefficients coefficients, designed, steps;
        float driveAmount = 1.0f, designedDriveAmount = 1.0f;
        bool moving = false;
        size_t framesSinceDesign = 0;
        Mixer mixer;
    };

    // The glide with the place of its next redesign.
    struct Glide
    {
        ParameterGlide values;
        bool designPending = false;
        int samplesToNextDesign = 0;
    };

    // A change of switches: the sound of the voicing before, with its own filter states, fading
    // out under the new one. Only the active path has one, and only outside a factor change.
    struct SwitchFade
    {
        bool active = false;
        Voicing from;
        Equaliser::States states{};
        SmoothRamp<float> weight;
    };

    void setGainTargets (const ChainSettings& settings) noexcept;
    // The gains of the path and the input gain jump to their targets.
    void snapGains (Path& path) noexcept;
    void designAtOnce (Path& path, const ParameterGlide& values) noexcept;
    void designNext (Path& path, const ParameterGlide& values) noexcept;
    Equaliser::Coefficients designFilters (const ChainSettings& settings, double sampleRate) const noexcept;
    size_t framesPerDesign (const Path& path) const noexcept;
    void startRequestedChange() noexcept;
    void restartAfterBypass() noexcept;
    void settle (Path& path) noexcept;
    void processSlice (juce::dsp::AudioBlock<float> block) noexcept;
    void processEngaged (juce::dsp::AudioBlock<float> block) noexcept;
    void processPath (Path& path, juce::dsp::AudioBlock<float> block, Glide& pathGlide) noexcept;
    void processOversampled (Path& path, float* wet, size_t numFrames) noexcept;
    void processWhileChanging (Path& path, float* wet, size_t numFrames) noexcept;
    void shape (const Voicing& voicing,
                const Path& path,
                Equaliser::States& states,
                const float* input,
                float* output,
                size_t numFrames) noexcept;

    Path& activePath() noexcept
    {
        return paths[static_cast<size_t> (activeIndex)];
    }

    std::array<Path, numOversamplingChoices> paths;
    int activeIndex = -1;
    int outgoingIndex = -1; // the factor fading out, or -1
    SmoothRamp<float> factorFade;
    SwitchFade switchFade;

    // The settings of the block in hand; the filters take its continuous values through the glide.
    ChainSettings requested;
    Glide glide;
    bool freshStart = true;

    // 1 while processing, 0 while bypassed; in between, the share of the processed sound.
    SmoothRamp<float> engagement;
    bool engaged = true;
    BypassDelay bypassDelay;

    double hostSampleRate = 0.0;
    int maxBlockSize = 0;
    int numPreparedChannels = 0;

    // The equalised (and driven) signal of one slice at the highest oversampled rate, in
    // interleaved left/right frames like the oversampler's; the second holds the voicing that
    // fades out.
    std::vector<float> shapedFrames, fadingFrames;
    // Host-rate room for the factor that fades out (and for settling a path), and for the bypass.
    juce::AudioBuffer<float> outgoingBlock, bypassBlock;

    // Like the mixer's ramps, at the host rate.
    SmoothRamp<float> inputGain;
};
} // namespace dsp
