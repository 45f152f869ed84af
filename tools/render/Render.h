#pragma once

#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

// Runs the plug-in's processor over audio files: the engine of `sombrix2-render`.
namespace render
{
// A parameter change during the render, as host automation would make it.
struct TimedSetting
{
    double seconds = 0.0;
    juce::String setting; // "ID=VALUE"
};

struct Options
{
    juce::File input, output, preset;
    juce::StringArray settings;        // "ID=VALUE", applied in order after the preset
    std::vector<TimedSetting> changes; // in order of time; at equal times, in the order given
    int blockSize = 512;
    bool listParameters = false;
    bool compensateLatency = false;

    juce::File response; // with no INPUT and OUTPUT: where the response curve goes
    double responseRate = 48000.0;
    int responseWidth = 1000, responseHeight = 500;
};

struct Levels
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 samples = 0;

    void add (const juce::AudioBuffer<float>& buffer, int numSamples);
    double rms() const { return samples > 0 ? std::sqrt (sumOfSquares / (double) samples) : 0.0; }
};

struct Report
{
    int latencySamples = 0;
    juce::int64 framesInHeader = 0, framesInFile = 0; // fewer in the file when it was cut short
    Levels in, out;
};

// Parses the command line (without the program name). Fails with a one-line message.
juce::Result parseArguments (const juce::StringArray& arguments, Options& options);

juce::String usage();

// Restores the preset, then applies every "ID=VALUE" setting, and checks the timed ones.
juce::Result configure (RodarororAudioProcessor& processor, const Options& options);

// One line per parameter: index, ID, name, range, step, default and current value.
juce::String describeParameters (RodarororAudioProcessor& processor);

// Processes options.input into options.output (32-bit float WAV, written to a temporary file
// and renamed into place). A timed setting takes effect at the sample nearest its time: the
// block is cut there, as a host cuts its blocks for sample-accurate automation. `progress` is
// told the fraction done after every block.
juce::Result renderFile (RodarororAudioProcessor& processor,
                         const Options& options,
                         Report& report,
                         const std::function<void (double)>& progress);
} // namespace render
