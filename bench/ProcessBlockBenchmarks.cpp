// processBlock at 48 kHz stereo in 512-sample blocks, through the whole processor as a host
// drives it. Counters: ns per stereo frame and the real-time factor (audio seconds per CPU second).
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
namespace id = ParameterIds;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The reference EQ workload: 30 Hz high-pass, bells at 100 Hz +6, 800 Hz -6, 3 kHz +3, a
// 10 kHz +6 dB shelf, mix 100 %.
void applyWorkload (
    RodarororAudioProcessor& processor, int oversamplingIndex, bool driveOn, bool driveTypeB, bool postEq)
{
    const std::pair<const char*, float> values[] = {
        { id::lowCutOn, 1 },
        { id::lowCutFrequency, 30 },
        { id::lowFrequency, 100 },
        { id::lowGain, 6 },
        { id::lowQ, 0.7f },
        { id::midFrequency, 800 },
        { id::midGain, -6 },
        { id::midQ, 1 },
        { id::highFrequency, 3000 },
        { id::highGain, 3 },
        { id::highQ, 1 },
        { id::airFrequency, 10000 },
        { id::airGain, 6 },
        { id::driveOn, driveOn ? 1.0f : 0.0f },
        { id::driveType, driveTypeB ? 1.0f : 0.0f },
        { id::drivePostEq, postEq ? 1.0f : 0.0f },
        { id::driveAmount, 1.5f },
        { id::oversampling, (float) oversamplingIndex },
    };
    for (const auto& [parameterId, value] : values)
    {
        auto* parameter = processor.valueTreeState->getParameter (parameterId);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

void processBlockBenchmark (benchmark::State& state)
{
    const auto oversamplingIndex = (int) state.range (0);
    const auto driveOn = state.range (1) != 0;
    const auto driveTypeB = state.range (2) != 0;
    const auto postEq = state.range (3) != 0;
    const auto silent = state.range (4) != 0;
    const auto automated = state.range (5) != 0;

    RodarororAudioProcessor processor;
    applyWorkload (processor, oversamplingIndex, driveOn, driveTypeB, postEq);
    processor.prepareToPlay (sampleRate, blockSize);

    // An automated row moves every knob along a slow sine of its own phase, a new value each
    // block, as a host plays automation lanes: the filters and the drive never stop gliding.
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> knobs;
    for (auto* parameter : processor.getParameters())
        if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
            knobs.emplace_back (parameter, parameter->getValue());
    double seconds = 0.0;
    const auto automate = [&]
    {
        seconds += blockSize / sampleRate;
        for (size_t k = 0; k < knobs.size(); ++k)
        {
            const auto phase =
                juce::MathConstants<double>::twoPi * (0.5 * seconds + (double) k / (double) knobs.size());
            knobs[k].first->setValue (juce::jlimit (0.0f, 1.0f, knobs[k].second + 0.1f * (float) std::sin (phase)));
        }
    };

    juce::AudioBuffer<float> noise (2, blockSize * 64);
    juce::Random random (12345);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int offset = 0;
    const auto nextNoiseBlock = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, noise, ch, offset, blockSize);
        offset = (offset + blockSize) % noise.getNumSamples();
    };

    // A silent row times the filters' histories dying away after the music stops, where tiny
    // numbers could slow the arithmetic down.
    if (silent)
        for (int i = 0; i < 64; ++i)
        {
            nextNoiseBlock();
            processor.processBlock (block, midi);
        }

    for (auto _ : state)
    {
        if (silent)
            block.clear();
        else
            nextNoiseBlock();
        if (automated)
            automate();
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

// Arguments: oversampling index, drive on, drive type B, drive after the EQ, silent input after
// 64 blocks of noise, every knob automated.
BENCHMARK (processBlockBenchmark)
    ->ArgNames ({ "os", "drive", "typeB", "post", "silent", "automated" })
    ->Args ({ 0, 0, 0, 1, 0, 0 }) // five filters, drive off
    ->Args ({ 0, 0, 0, 1, 1, 0 })
    ->Args ({ 0, 0, 0, 1, 0, 1 })
    ->Args ({ 0, 1, 0, 1, 0, 0 })
    ->Args ({ 0, 1, 0, 1, 0, 1 })
    ->Args ({ 0, 1, 1, 0, 0, 0 })
    ->Args ({ 1, 1, 0, 1, 0, 0 })
    ->Args ({ 2, 1, 0, 1, 0, 0 })
    ->Args ({ 3, 0, 0, 1, 0, 0 })
    ->Args ({ 3, 0, 0, 1, 1, 0 })
    ->Args ({ 3, 0, 0, 1, 0, 1 })
    ->Args ({ 3, 1, 0, 1, 0, 0 })
    ->Args ({ 3, 1, 0, 1, 0, 1 })
    ->Args ({ 3, 1, 1, 0, 0, 0 });

namespace
{
// The counters are rates already worked out; print them as plain numbers (nanoseconds per
// frame, times real time) instead of with the rate units Google Benchmark would append.
class PlainCounterReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        auto plain = runs;
        for (auto& run : plain)
            for (auto& entry : run.counters)
                entry.second.flags = benchmark::Counter::kDefaults;
        ConsoleReporter::ReportRuns (plain);
    }
};
} // namespace

int main (int argc, char** argv)
{
    // Presets and settings of benchmark runs go to a scratch home, not the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sombrix2-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    PlainCounterReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
