#include "Render.h"

#include "SettingsText.h"
#include "StateReader.h"

namespace render
{
namespace
{
    juce::Result fail (const juce::String& message)
    {
        return juce::Result::fail (message);
    }

    // Sets the parameter, or with `check` only checks that it could be set. Values are the texts
    // the editor copies and pastes: plain numbers in the parameter's units, or its own texts
    // (on, off, 4x); numbers beyond the range are clamped.
    juce::Result applySetting (RodarororAudioProcessor& processor, const juce::String& setting, bool check = false)
    {
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        auto* parameter = processor.valueTreeState->getParameter (id);
        if (parameter == nullptr)
            return fail ("unknown parameter ID '" + id + "' (see --list-params)");

        const auto plain = settingstext::readValue (*parameter, value);
        if (!plain.has_value())
            return fail ("'" + value + "' is neither a number nor a value of " + id);
        if (!check)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (*plain));
        return juce::Result::ok();
    }

    // A preset is a file a user may get from anyone: it is read through the same bounded reader
    // as the plug-in's own restore, never the framework's, which trusts the counts in the data.
    juce::Result restorePreset (RodarororAudioProcessor& processor, const juce::File& preset)
    {
        if (!preset.existsAsFile())
            return fail ("preset not found: " + preset.getFullPathName());
        if (preset.getSize() > ProcessorPresetManager::maxPresetFileBytes)
            return fail ("not a valid preset (too large): " + preset.getFullPathName());

        const auto blob = state::readStateFile (preset, ProcessorPresetManager::maxPresetFileBytes);
        if (!blob.has_value())
            return fail ("cannot read preset: " + preset.getFullPathName());

        const auto tree = state::readStateTree (blob->getData(), blob->getSize());
        if (!tree.isValid() || tree.getChildWithName ("PARAM") == juce::ValueTree())
            return fail ("not a valid preset: " + preset.getFullPathName());

        processor.setStateInformation (blob->getData(), (int) blob->getSize());
        return juce::Result::ok();
    }

    juce::String rangeText (juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
            return choice->choices.joinIntoString ("|");
        if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
            return "off|on";
        return juce::String (range.start) + ".." + juce::String (range.end) + " step " + juce::String (range.interval);
    }

    // The frames a file really holds: a file cut short has fewer than its header claims, and the
    // reader makes up the rest as silence.
    juce::int64
    framesPresent (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader, const juce::File& file)
    {
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        {
            auto* format = formats.getKnownFormat (i);
            if (format->getFormatName() != reader.getFormatName())
                continue;
            // Mapping is clipped to the file's real size.
            if (std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped{ format->createMemoryMappedReader (file) })
                return mapped->mapEntireFile() ? mapped->getMappedSection().getEnd() : 0;
        }
        return reader.lengthInSamples;
    }

    bool sameFile (const juce::File& a, const juce::File& b)
    {
        const auto resolve = [] (const juce::File& f) { return f.isSymbolicLink() ? f.getLinkedTarget() : f; };
        return resolve (a) == resolve (b);
    }
} // namespace

void Levels::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* data = buffer.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            peak = std::max (peak, std::abs (data[i]));
            sumOfSquares += (double) data[i] * data[i];
        }
    }
    samples += (juce::int64) numSamples * buffer.getNumChannels();
}

juce::String usage()
{
    return "usage: sombrix2-render [options] INPUT OUTPUT\n"
           "       sombrix2-render [--preset FILE] [--set ID=VALUE ...] --list-params\n"
           "       sombrix2-render [--preset FILE] [--set ID=VALUE ...] [--rate HZ] [--size WxH] --response OUT\n"
           "Runs the Sombrix2 equaliser over a WAV or AIFF file (mono or stereo) and writes a\n"
           "32-bit float WAV at the input's sample rate.\n"
           "  --set ID=VALUE          set a parameter to a plain value in its units, or to one of its\n"
           "                          texts (on, off, 4x); repeatable, applied in order\n"
           "  --at SECONDS ID=VALUE   change a parameter that far into the file, as automation\n"
           "                          would; repeatable\n"
           "  --preset FILE           restore a preset (.rcp state file) before the --set options\n"
           "  --block N               block size in samples (default 512)\n"
           "  --compensate-latency    line the output up with the input sample for sample\n"
           "  --list-params           print every parameter and exit\n"
           "  --response OUT          write the settings' magnitude response, measured through the\n"
           "                          processor, as a table (OUT.csv) or a plot (OUT.png)\n"
           "  --rate HZ               sample rate of the response (default 48000)\n"
           "  --size WxH              size of the plot (default 1000x500)\n";
}

juce::Result parseArguments (const juce::StringArray& arguments, Options& options)
{
    juce::StringArray files, responseOnly, timedOnly;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto nextValue = [&]() -> juce::String
        { return i + 1 < arguments.size() ? arguments[++i] : juce::String(); };

        if (argument == "--set")
        {
            const auto setting = nextValue();
            if (!setting.containsChar ('='))
                return fail ("--set takes ID=VALUE");
            options.settings.add (setting);
        }
        else if (argument == "--at")
        {
            const auto time = nextValue();
            const auto setting = nextValue();
            const auto seconds = settingstext::readNumber (time);
            if (!seconds.has_value() || *seconds < 0.0 || !setting.containsChar ('='))
                return fail ("--at takes SECONDS (0 or more) and ID=VALUE");
            options.changes.push_back ({ *seconds, setting });
            timedOnly.add (argument);
        }
        else if (argument == "--preset")
        {
            const auto path = nextValue();
            if (path.isEmpty())
                return fail ("--preset takes a file");
            options.preset = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        }
        else if (argument == "--block")
        {
            const auto text = nextValue();
            options.blockSize = text.containsOnly ("0123456789") && text.isNotEmpty() ? text.getIntValue() : 0;
            if (options.blockSize < 1 || options.blockSize > 65536)
                return fail ("--block takes a whole number from 1 to 65536");
        }
        else if (argument == "--response")
        {
            const auto path = nextValue();
            if (path.isEmpty())
                return fail ("--response takes a file");
            options.response = juce::File::getCurrentWorkingDirectory().getChildFile (path);
            if (!options.response.hasFileExtension ("csv;png"))
                return fail ("--response writes a .csv or a .png file");
        }
        else if (argument == "--rate")
        {
            const auto text = nextValue();
            options.responseRate = settingstext::readNumber (text).value_or (0.0);
            if (options.responseRate < 8000.0 || options.responseRate > 384000.0)
                return fail ("--rate takes a sample rate from 8000 to 384000");
            responseOnly.add (argument);
        }
        else if (argument == "--size")
        {
            const auto text = nextValue();
            const auto width = text.upToFirstOccurrenceOf ("x", false, true);
            const auto height = text.fromFirstOccurrenceOf ("x", false, true);
            const auto isSize = [] (const juce::String& part)
            { return part.isNotEmpty() && part.containsOnly ("0123456789") && part.length() <= 5; };
            options.responseWidth = isSize (width) ? width.getIntValue() : 0;
            options.responseHeight = isSize (height) ? height.getIntValue() : 0;
            if (options.responseWidth < 200 || options.responseWidth > 8000 || options.responseHeight < 100 ||
                options.responseHeight > 8000)
                return fail ("--size takes WxH, from 200x100 to 8000x8000");
            responseOnly.add (argument);
        }
        else if (argument == "--compensate-latency")
            options.compensateLatency = true;
        else if (argument == "--list-params")
            options.listParameters = true;
        else if (argument.startsWith ("-") && argument != "-")
            return fail ("unknown option " + argument);
        else
            files.add (argument);
    }

    std::stable_sort (options.changes.begin(),
                      options.changes.end(),
                      [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
    if (options.response != juce::File() || (options.listParameters && files.isEmpty()))
        if (!timedOnly.isEmpty())
            return fail ("--at goes with INPUT and OUTPUT");
    if (options.response != juce::File())
        return files.isEmpty() ? juce::Result::ok() : fail ("--response takes no INPUT or OUTPUT");
    if (!responseOnly.isEmpty())
        return fail (responseOnly[0] + " goes with --response");
    if (options.listParameters && files.isEmpty())
        return juce::Result::ok();
    if (files.size() != 2)
        return fail ("expected INPUT and OUTPUT");

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (files[1]);
    if (sameFile (options.input, options.output))
        return fail ("OUTPUT must not be INPUT");
    return juce::Result::ok();
}

juce::Result configure (RodarororAudioProcessor& processor, const Options& options)
{
    if (options.preset != juce::File())
        if (auto result = restorePreset (processor, options.preset); result.failed())
            return result;

    for (const auto& setting : options.settings)
        if (auto result = applySetting (processor, setting); result.failed())
            return result;
    for (const auto& change : options.changes)
        if (auto result = applySetting (processor, change.setting, true); result.failed())
            return result;
    return juce::Result::ok();
}

juce::String describeParameters (RodarororAudioProcessor& processor)
{
    juce::String text;
    const auto& parameters = processor.getParameters();
    for (int index = 0; index < parameters.size(); ++index)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        text << juce::String (index).paddedLeft (' ', 2) << "  " << parameter->getParameterID().paddedRight (' ', 17)
             << parameter->getName (64).quoted().paddedRight (' ', 20) << rangeText (*parameter).paddedRight (' ', 26)
             << "default " << parameter->getText (parameter->getDefaultValue(), 32).paddedRight (' ', 8) << "value "
             << parameter->getCurrentValueAsText() << "\n";
    }
    return text;
}

juce::Result renderFile (RodarororAudioProcessor& processor,
                         const Options& options,
                         Report& report,
                         const std::function<void (double)>& progress)
{
    if (!options.input.existsAsFile())
        return fail ("input not found: " + options.input.getFullPathName());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        return fail ("cannot read input as WAV or AIFF: " + options.input.getFullPathName());

    const auto channels = (int) reader->numChannels;
    if (channels != 1 && channels != 2)
        return fail ("unsupported channel count " + juce::String (channels) + " (mono or stereo only)");
    if (reader->sampleRate <= 0.0)
        return fail ("input has no sample rate");

    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setBusesLayout ({ { layout }, { layout } });
    processor.prepareToPlay (reader->sampleRate, options.blockSize);

    juce::TemporaryFile temporary (options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (!stream->openedOk())
            return fail ("cannot write output: " + options.output.getFullPathName());
        writer.reset (
            juce::WavAudioFormat().createWriterFor (stream.get(), reader->sampleRate, (unsigned) channels, 32, {}, 0));
        if (writer == nullptr)
            return fail ("cannot write output: " + options.output.getFullPathName());
        stream.release(); // the writer owns it now
    }

    const auto totalSamples = reader->lengthInSamples;
    report.framesInHeader = totalSamples;
    report.framesInFile = juce::jmin (totalSamples, framesPresent (formats, *reader, options.input));
    juce::AudioBuffer<float> buffer (channels, options.blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    juce::int64 written = 0;
    auto nextChange = options.changes.begin();
    const auto sampleOf = [rate = reader->sampleRate] (const TimedSetting& change)
    { return (juce::int64) std::llround (change.seconds * rate); };

    // Processing runs on a block's worth of zeros past the end when the latency is compensated,
    // so that the tail the processor still holds comes out too.
    const auto latency = [&] { return options.compensateLatency ? (juce::int64) processor.getLatencySamples() : 0; };
    while (written < totalSamples)
    {
        for (; nextChange != options.changes.end() && sampleOf (*nextChange) <= position; ++nextChange)
            if (auto result = applySetting (processor, nextChange->setting); result.failed())
                return result;
        auto length = (juce::int64) options.blockSize;
        if (nextChange != options.changes.end())
            length = juce::jmin (length, sampleOf (*nextChange) - position);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, 0, (int) length);

        const auto fromFile = (int) juce::jlimit ((juce::int64) 0, length, totalSamples - position);
        block.clear();
        if (fromFile > 0 && !reader->read (&block, 0, fromFile, position, true, channels > 1))
            return fail ("read error in " + options.input.getFullPathName());
        report.in.add (block, fromFile);

        processor.processBlock (block, midi);

        // The first `latency` samples of output are the oversamplers' delay: skip them.
        const auto skip = (int) juce::jlimit ((juce::int64) 0, length, latency() - position);
        const auto usable = (int) std::min (length - skip, totalSamples - written);
        position += length;
        if (usable > 0)
        {
            juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), channels, skip, usable);
            if (!writer->writeFromAudioSampleBuffer (part, 0, usable))
                return fail ("write error in " + options.output.getFullPathName());
            report.out.add (part, usable);
            written += usable;
        }
        if (progress)
            progress (totalSamples > 0 ? (double) written / (double) totalSamples : 1.0);
    }

    report.latencySamples = processor.getLatencySamples();
    writer.reset();
    if (!temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot write output: " + options.output.getFullPathName());
    return juce::Result::ok();
}
} // namespace render
