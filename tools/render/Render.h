#pragma once

#include "AudioFiles.h"
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>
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
    std::vector<juce::File> inputs;
    juce::File output;    // with one input and no output folder
    juce::File outputDir; // for any number of inputs
    juce::File preset;
    juce::StringArray settings;        // "ID=VALUE", applied in order after the preset
    std::vector<TimedSetting> changes; // in order of time; at equal times, in the order given
    int blockSize = 512;
    bool listParameters = false;
    bool compensateLatency = false;
    bool allowShort = false; // render an input cut short, its missing frames as silence
    bool showVersion = false;

    std::optional<FileFormat> format; // none: the output file's extension, or else the input's
    std::optional<SampleDepth> depth; // none: the input's, as near as the format allows
    bool dither = true;
    bool overwrite = false;
    int jobs = 0; // 0: one per core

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

// One input and where, and as what, it goes.
struct Job
{
    juce::File input, output;
    FileFormat format = FileFormat::wav;
    SampleDepth depth;
    juce::int64 inputBytes = 0;
};

struct Report
{
    int latencySamples = 0;
    juce::int64 framesInHeader = 0, framesInFile = 0; // fewer in the file when it was cut short (--allow-short)
    juce::int64 clippedSamples = 0;                   // beyond full scale in an integer output
    Levels in, out;
};

// Parses the command line (without the program name). Fails with a one-line message.
juce::Result parseArguments (const juce::StringArray& arguments, Options& options);

juce::String usage();

// The job for one input: its output file, format and depth. Fails with a message naming the
// file when it cannot be read, when the output would replace an input or one of `taken`, or
// exists already and may not be overwritten.
juce::Result planJob (const juce::File& input,
                      const Options& options,
                      AudioFileReaders& readers,
                      const std::vector<juce::File>& taken,
                      Job& job);

// Restores the preset, then applies every "ID=VALUE" setting, and checks the timed ones.
juce::Result configure (RodarororAudioProcessor& processor, const Options& options);

// One line per parameter: index, ID, name, range, step, default and current value.
juce::String describeParameters (RodarororAudioProcessor& processor);

// Processes the job's input into its output, written to a temporary file and renamed into
// place only when complete, so a failure (a full disk, an input found cut short or damaged)
// leaves no output behind. The processor
// starts afresh, at `startValues`. A timed setting takes effect at the sample
// nearest its time: the block is cut there, as a host cuts its blocks for sample-accurate
// automation. `progress` is told the fraction done after every block.
juce::Result renderFile (RodarororAudioProcessor& processor,
                         const std::vector<float>& startValues,
                         const Job& job,
                         const Options& options,
                         Report& report,
                         const std::function<void (double)>& progress);
} // namespace render
