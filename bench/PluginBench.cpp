// sombrix2_plugin_bench: times one VST3 or LV2 plug-in, or the plain JUCE chain we measure
// ourselves against, on a fixed workload: white noise at -12 dBFS peak, 48 kHz stereo in
// 512-sample blocks, processed on this thread with denormals flushed as a host's audio thread
// does. It reports the CPU time of the whole process per stereo frame, so work a plug-in hands to
// threads of its own counts too.
//
//   sombrix2_plugin_bench TARGET [--param NAME=VALUE ...] [--norm NAME=X ...] [--label TEXT]
//                         [--seconds S] [--reps R] [--lv2-path DIR[:DIR]] [--list]
//
// TARGET is a .vst3 bundle, an LV2 URI, `baseline` (five biquads) or `baseline-os8` (the same
// inside 8x oversampling with an arctangent drive). The last line is
//   RESULT name=<label> ns_per_frame=<median> rtf=<median> latency=<samples>
#include "HostedPlugins.h"
#include <juce_audio_processors/juce_audio_processors.h>

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <random>

namespace juce
{
// JUCE's own message pump on Linux, which a host without modal loops turns itself.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

// The plain chain: what a first JUCE implementation of the reference workload costs. Each block
// it designs the five filters again, as a plug-in reading its parameters per block would, then
// runs them stage after stage, optionally inside JUCE's 8x half-band oversampler with an
// arctangent drive in front of the filters.
class PlainJuceChain final : public juce::AudioProcessor
{
public:
    explicit PlainJuceChain (bool oversampled)
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        , withOversampling (oversampled)
    {
    }

    const juce::String getName() const override
    {
        return withOversampling ? "Plain JUCE chain 8x" : "Plain JUCE chain";
    }

    void prepareToPlay (double rate, int maximumBlockSize) override
    {
        hostRate = rate;
        auto factorLog2 = 0;
        if (withOversampling)
        {
            factorLog2 = 3;
            oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
                channels, factorLog2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true);
            oversampler->initProcessing ((size_t) maximumBlockSize);
            setLatencySamples (juce::roundToInt (oversampler->getLatencyInSamples()));
        }
        const juce::dsp::ProcessSpec processSpec{ rate * (1 << factorLog2),
                                                  (juce::uint32) (maximumBlockSize << factorLog2),
                                                  (juce::uint32) channels };
        // The filters size their states by the order of their coefficients: design them first.
        design (processSpec.sampleRate);
        for (auto& filter : filters)
            filter.prepare (processSpec);
    }

    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        juce::dsp::AudioBlock<float> block (buffer);
        if (withOversampling)
        {
            auto upsampled = oversampler->processSamplesUp (block);
            design (hostRate * (double) oversampler->getOversamplingFactor());
            drive (upsampled);
            filterAll (upsampled);
            oversampler->processSamplesDown (block);
        }
        else
        {
            design (hostRate);
            filterAll (block);
        }
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    // One stereo ProcessorDuplicator per stage: the framework's own way to run the same filter on
    // every channel.
    using StereoFilter =
        juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    // The coefficients are computed in double and rounded into the filters' existing float
    // coefficient objects: nothing is allocated on the audio thread.
    void design (double rate)
    {
        using Design = juce::dsp::IIR::ArrayCoefficients<double>;
        const auto gain = [] (double decibels) { return juce::Decibels::decibelsToGain (decibels); };
        const std::array<std::array<double, 6>, 5> designs{
            Design::makeHighPass (rate, 30.0, 0.7071),
            Design::makePeakFilter (rate, 100.0, 0.7, gain (6.0)),
            Design::makePeakFilter (rate, 1000.0, 1.0, gain (-6.0)),
            Design::makePeakFilter (rate, 3000.0, 1.0, gain (3.0)),
            Design::makeHighShelf (rate, 10000.0, 0.7071, gain (6.0)),
        };
        for (size_t stage = 0; stage < filters.size(); ++stage)
        {
            std::array<float, 6> rounded{};
            std::transform (designs[stage].begin(),
                            designs[stage].end(),
                            rounded.begin(),
                            [] (double value) { return (float) value; });
            *filters[stage].state = rounded;
        }
    }

    void drive (juce::dsp::AudioBlock<float> block) const
    {
        const auto heat = (float) juce::Decibels::decibelsToGain (6.0);
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* samples = block.getChannelPointer (channel);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                samples[i] = std::atan (heat * samples[i]) / heat;
        }
    }

    void filterAll (juce::dsp::AudioBlock<float> block)
    {
        juce::dsp::ProcessContextReplacing<float> context (block);
        for (auto& filter : filters)
            filter.process (context);
    }

    const bool withOversampling;
    double hostRate = sampleRate;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    std::array<StereoFilter, 5> filters;
};

struct Options
{
    juce::String target, label;
    juce::StringArray settings; // "=NAME=VALUE" for a text or plain value, "~NAME=X" for normalised
    juce::String lv2Path;
    double seconds = 60.0;
    int repetitions = 7;
    bool list = false;
};

[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "sombrix2_plugin_bench: " << message << std::endl;
    // Straight out: the framework's singletons, alive at this point, must not be torn down by
    // static destruction.
    std::_Exit (1);
}

Options parse (int argc, char* argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        const auto value = [&]
        {
            if (i + 1 >= argc)
                fail (argument + " takes a value");
            return juce::String (argv[++i]);
        };
        if (argument == "--param")
            options.settings.add ("=" + value());
        else if (argument == "--norm")
            options.settings.add ("~" + value());
        else if (argument == "--label")
            options.label = value();
        else if (argument == "--seconds")
            options.seconds = value().getDoubleValue();
        else if (argument == "--reps")
            options.repetitions = value().getIntValue();
        else if (argument == "--lv2-path")
            options.lv2Path = value();
        else if (argument == "--list")
            options.list = true;
        else if (argument.startsWith ("--") || options.target.isNotEmpty())
            fail ("unexpected argument " + argument);
        else
            options.target = argument;
    }
    if (options.target.isEmpty())
        fail ("usage: sombrix2_plugin_bench TARGET [--param NAME=VALUE ...] [--norm NAME=X ...] [--label TEXT] "
              "[--seconds S] [--reps R] [--lv2-path DIR[:DIR]] [--list]");
    if (options.seconds <= 0.0 || options.repetitions < 1)
        fail ("--seconds and --reps must be positive");
    return options;
}

std::unique_ptr<juce::AudioProcessor> load (const Options& options, juce::AudioPluginFormatManager& formats)
{
    if (options.target == "baseline" || options.target == "baseline-os8")
        return std::make_unique<PlainJuceChain> (options.target == "baseline-os8");

    const auto found = hostedplugins::find (formats, options.target, options.lv2Path);
    if (found.format == nullptr)
        fail ("this build hosts no format for " + options.target);
    if (!found.description.has_value())
        fail ("no plug-in found at " + options.target);
    juce::String error;
    auto instance = formats.createPluginInstance (*found.description, sampleRate, blockSize, error);
    if (instance == nullptr)
        fail ("cannot load " + options.target + ": " + error);
    return instance;
}

// A plug-in that takes only mono runs as one instance per channel.
bool setMonoLayout (juce::AudioProcessor& processor)
{
    if (processor.getMainBusNumInputChannels() == 1 && processor.getMainBusNumOutputChannels() == 1)
        return true;
    return processor.setChannelLayoutOfBus (true, 0, juce::AudioChannelSet::mono()) &&
           processor.setChannelLayoutOfBus (false, 0, juce::AudioChannelSet::mono());
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    const auto& parameters = processor.getParameters();
    juce::Array<juce::AudioProcessorParameter*> byName, byId;
    for (auto* parameter : parameters)
    {
        if (parameter->getName (1024) == name)
            byName.add (parameter);
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == name || hosted->getParameterID() == "sym:" + name)
                byId.add (parameter);
    }
    if (byName.size() > 1)
        fail ("parameter name '" + name + "' is ambiguous");
    if (!byName.isEmpty())
        return byName.getFirst();
    if (!byId.isEmpty())
        return byId.getFirst();
    const auto index = name.trimCharactersAtStart ("#");
    if (index.containsOnly ("0123456789") && index.isNotEmpty() && index.getIntValue() < parameters.size())
        return parameters[index.getIntValue()];
    fail ("no parameter '" + name + "' (see --list)");
}

bool isNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.-+eE");
}

// A text goes through the parameter's own text-to-value conversion. JUCE's LV2 host maps text it
// does not know to the default without a word, so a text must come back as itself.
void apply (juce::AudioProcessor& processor, const juce::String& setting)
{
    const auto normalised = setting.startsWithChar ('~');
    const auto body = setting.substring (1);
    const auto name = body.upToFirstOccurrenceOf ("=", false, false);
    const auto text = body.fromFirstOccurrenceOf ("=", false, false);
    auto* parameter = findParameter (processor, name);

    float value = 0.0f;
    if (normalised)
        value = juce::jlimit (0.0f, 1.0f, text.getFloatValue());
    else
    {
        value = parameter->getValueForText (text);
        if (!isNumber (text) && !parameter->getText (value, 1024).equalsIgnoreCase (text))
            fail ("'" + text + "' is not a value of " + name + " (it reads back as '" +
                  parameter->getText (value, 1024) + "')");
    }
    parameter->setValueNotifyingHost (value);
}

void listParameters (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        std::cout << parameter->getParameterIndex() << "  " << parameter->getName (1024).quoted() << "  "
                  << (hosted != nullptr ? hosted->getParameterID() : juce::String()) << "  "
                  << parameter->getCurrentValueAsText() << "  " << parameter->getValue() << std::endl;
    }
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Runs every block of `noise` through the instances, one per channel when there are two.
class Runner
{
public:
    Runner (std::vector<std::unique_ptr<juce::AudioProcessor>>& processorsToRun, const juce::AudioBuffer<float>& source)
        : processors (processorsToRun)
        , noise (source)
    {
    }

    void run (int blocks)
    {
        const auto total = noise.getNumSamples() / blockSize;
        for (int i = 0; i < blocks; ++i)
        {
            const auto start = (next++ % total) * blockSize;
            for (int channel = 0; channel < channels; ++channel)
                block.copyFrom (channel, 0, noise, channel, start, blockSize);
            if (processors.size() == 1)
                processors[0]->processBlock (block, midi);
            else
                for (int channel = 0; channel < channels; ++channel)
                {
                    juce::AudioBuffer<float> one (block.getArrayOfWritePointers() + channel, 1, blockSize);
                    processors[(size_t) channel]->processBlock (one, midi);
                }
            midi.clear();
        }
    }

private:
    std::vector<std::unique_ptr<juce::AudioProcessor>>& processors;
    const juce::AudioBuffer<float>& noise;
    juce::AudioBuffer<float> block{ channels, blockSize };
    juce::MidiBuffer midi;
    int next = 0;
};
} // namespace

int main (int argc, char* argv[])
{
    const auto options = parse (argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    std::vector<std::unique_ptr<juce::AudioProcessor>> processors;
    processors.push_back (load (options, formats));
    if (!hostedplugins::setStereoLayout (*processors[0]))
    {
        processors.push_back (load (options, formats));
        for (auto& processor : processors)
            if (!setMonoLayout (*processor))
                fail (options.target + " takes neither stereo nor mono");
    }
    const auto name = options.label.isNotEmpty() ? options.label : processors[0]->getName();

    if (options.list)
    {
        listParameters (*processors[0]);
        return 0;
    }

    for (auto& processor : processors)
    {
        processor->prepareToPlay (sampleRate, blockSize);
        for (const auto& setting : options.settings)
            apply (*processor, setting);
    }

    const auto totalBlocks = juce::jmax (1, (int) (options.seconds * sampleRate) / blockSize);
    juce::AudioBuffer<float> noise (channels, totalBlocks * blockSize);
    std::mt19937 random (12345);
    const auto peak = juce::Decibels::decibelsToGain (-12.0f);
    std::uniform_real_distribution<float> uniform (-peak, peak);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (channel, i, uniform (random));

    const juce::ScopedNoDenormals noDenormals;
    Runner runner (processors, noise);
    // Hosted plug-ins take parameter changes inside their processing calls, and a VST3 reports a
    // changed latency through the message loop: settle both before reading anything back.
    for (int round = 0; round < 20; ++round)
    {
        runner.run (1);
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (10);
    }
    const auto latency = processors[0]->getLatencySamples();
    for (const auto& setting : options.settings)
    {
        const auto settingName = setting.substring (1).upToFirstOccurrenceOf ("=", false, false);
        std::cout << "set " << settingName << " = "
                  << findParameter (*processors[0], settingName)->getCurrentValueAsText() << std::endl;
    }

    runner.run (juce::roundToInt (sampleRate / blockSize)); // a second of warm-up
    const auto frames = (double) totalBlocks * blockSize;
    std::vector<double> nanosecondsPerFrame, realTimeFactors;
    for (int repetition = 0; repetition < options.repetitions; ++repetition)
    {
        const auto start = cpuSeconds();
        runner.run (totalBlocks);
        const auto elapsed = cpuSeconds() - start;
        nanosecondsPerFrame.push_back (elapsed * 1e9 / frames);
        realTimeFactors.push_back (frames / sampleRate / elapsed);
        std::cout << "repetition " << repetition + 1 << ": " << juce::String (nanosecondsPerFrame.back(), 2)
                  << " ns/frame" << std::endl;
    }

    const auto [fastest, slowest] = std::minmax_element (nanosecondsPerFrame.begin(), nanosecondsPerFrame.end());
    std::cout << "summary: median " << juce::String (median (nanosecondsPerFrame), 2) << " ns/frame (min "
              << juce::String (*fastest, 2) << ", max " << juce::String (*slowest, 2) << "), latency " << latency
              << std::endl;
    std::cout << "RESULT name=" << name.replaceCharacter (' ', '_')
              << " ns_per_frame=" << juce::String (median (nanosecondsPerFrame), 2)
              << " rtf=" << juce::String (median (realTimeFactors), 1) << " latency=" << latency << std::endl;

    for (auto& processor : processors)
        processor->releaseResources();
    return 0;
}
