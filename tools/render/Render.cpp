/*
 * Turns the command line into Options, plans each input as a Job, sets up the processor and
 * renders one file. planJob picks each output's path, format and depth and refuses, before
 * anything is rendered, what could not be written or would clobber another file. configure
 * restores a preset and applies the fixed settings. renderFile reads through ReadAhead, applies
 * timed settings exactly at their samples by cutting blocks short there, and passes the
 * processor's output through LatencyAligner. SampleSink and CheckedFileOutputStream then write it
 * to a temporary file, which replaces the output only once everything has succeeded. Levels
 * gathers the peak and the sum of squares for the report.
 */
#include "Render.h"

#include "LatencyAligner.h"
#include "ReadAhead.h"
#include "SettingsText.h"
#include "StateReader.h"

#include <array>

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
        // Splits at the first '=', so "gain = -3" gives the ID "gain" and the value "-3", and any
        // later '=' belongs to the value.
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        // An ID the state does not know gives nullptr.
        auto* parameter = processor.valueTreeState->getParameter (id);
        if (parameter == nullptr)
            return fail ("unknown parameter ID '" + id + "' (see --list-params)");

        // An empty result means the text was neither a number nor one of the parameter's own
        // texts.
        const auto plain = settingstext::readValue (*parameter, value);
        if (!plain.has_value())
            return fail ("'" + value + "' is neither a number nor a value of " + id);
        // configure uses the check mode for --at settings, so that a bad one fails before
        // rendering starts without changing the parameter early.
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
        // The size is checked before anything is loaded, so an over-large file is refused without
        // reading it.
        if (preset.getSize() > ProcessorPresetManager::maxPresetFileBytes)
            return fail ("not a valid preset (too large): " + preset.getFullPathName());

        const auto blob = state::readStateFile (preset, ProcessorPresetManager::maxPresetFileBytes);
        if (!blob.has_value())
            return fail ("cannot read preset: " + preset.getFullPathName());

        // The blob must parse as a tree with a PARAM child before setStateInformation sees it;
        // anything else is refused as not a preset.
        const auto tree = state::readStateTree (blob->getData(), blob->getSize());
        if (!tree.isValid() || tree.getChildWithName ("PARAM") == juce::ValueTree())
            return fail ("not a valid preset: " + preset.getFullPathName());

        processor.setStateInformation (blob->getData(), (int) blob->getSize());
        return juce::Result::ok();
    }

    // A choice parameter lists its choices ("a|b|c"), a bool shows off|on, and anything else shows
    // its range, for example "-24..24 step 0.1".
    juce::String rangeText (juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
            return choice->choices.joinIntoString ("|");
        if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
            return "off|on";
        return juce::String (range.start) + ".." + juce::String (range.end) + " step " + juce::String (range.interval);
    }

    bool sameFile (const juce::File& a, const juce::File& b)
    {
        // A symbolic link is followed one step, so an OUTPUT that is a link to the INPUT counts as
        // the same file.
        const auto resolve = [] (const juce::File& f) { return f.isSymbolicLink() ? f.getLinkedTarget() : f; };
        return resolve (a) == resolve (b);
    }
} // namespace

void Levels::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* data = buffer.getReadPointer (channel);
        // The peak is the largest magnitude over all channels: a block running from -0.8 to 0.5
        // gives 0.8.
        const auto range = juce::FloatVectorOperations::findMinAndMax (data, numSamples);
        peak = std::max ({ peak, -range.getStart(), range.getEnd() });

        // Eight running sums side by side, which the compiler keeps in vectors; a block is short
        // enough for float, the total is kept in double.
        std::array<float, 8> partial{};
        int i = 0;
        // With 515 samples, 64 passes of eight cover 512, and the last 3 go into partial[0].
        for (; i + 8 <= numSamples; i += 8)
            for (size_t k = 0; k < partial.size(); ++k)
                partial[k] += data[i + (int) k] * data[i + (int) k];
        for (; i < numSamples; ++i)
            partial[0] += data[i] * data[i];
        for (const auto sum : partial)
            sumOfSquares += (double) sum;
    }
    // Counts samples over all channels, so the sum of squares and the count together cover every
    // channel's samples.
    samples += (juce::int64) numSamples * buffer.getNumChannels();
}

juce::String usage()
{
    return "usage: sombrix2-render [options] INPUT OUTPUT\n"
           "       sombrix2-render [options] INPUT... --output-dir DIR\n"
           "       sombrix2-render [--preset FILE] [--set ID=VALUE ...] --list-params\n"
           "       sombrix2-render [--preset FILE] [--set ID=VALUE ...] [--rate HZ] [--size WxH] --response OUT\n"
           "Runs the Sombrix2 equaliser over WAV, AIFF or FLAC files (mono or stereo) and writes\n"
           "each at its input's sample rate, in its input's format and depth unless told otherwise.\n"
           "  --set ID=VALUE          set a parameter to a plain value in its units, or to one of its\n"
           "                          texts (on, off, 4x); repeatable, applied in order\n"
           "  --at SECONDS ID=VALUE   change a parameter that far into the file, as automation\n"
           "                          would; repeatable\n"
           "  --preset FILE           restore a preset (.rcp state file) before the --set options\n"
           "  --output-dir DIR        write each INPUT to a file of the same name in DIR (made if\n"
           "                          missing); an existing file there is left alone\n"
           "  --overwrite             replace existing files in DIR (never an INPUT)\n"
           "  --format wav|aiff|flac  the output format (default: OUTPUT's extension, or the input's)\n"
           "  --bits 16|24|32|float   the output depth (default: the input's; FLAC holds 16 or 24)\n"
           "  --no-dither             round to a shorter word length without TPDF dither\n"
           "  --jobs N                render N files at a time (default: one per core)\n"
           "  --block N               block size in samples (default 512)\n"
           "  --compensate-latency    line the output up with the input sample for sample, also\n"
           "                          through --at changes of os\n"
           "  --allow-short           render an input cut short (it holds fewer frames than its\n"
           "                          header claims), its missing frames as silence, instead of\n"
           "                          failing\n"
           "  --list-params           print every parameter and exit\n"
           "  --response OUT          write the settings' magnitude response, measured through the\n"
           "                          processor, as a table (OUT.csv) or a plot (OUT.png)\n"
           "  --rate HZ               sample rate of the response (default 48000)\n"
           "  --size WxH              size of the plot (default 1000x500)\n"
           "  --version               print the version and exit\n";
}

// Options may come in any order. Those that belong to only one mode are gathered in responseOnly,
// timedOnly and fileOnly, and checked after the loop once the mode is known.
juce::Result parseArguments (const juce::StringArray& arguments, Options& options)
{
    juce::StringArray files, responseOnly, timedOnly, fileOnly;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Steps `i` past the value it takes. At the end of the arguments it gives an empty string,
        // which each option's own check then refuses.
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
            // Digits only, so "-1", "1e3" and "" all become 0 and fail the range check.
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
            // The split at 'x' ignores case, so "1000X500" is read as well. The length limit of
            // five digits keeps getIntValue well within range.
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
        else if (argument == "--output-dir")
        {
            const auto path = nextValue();
            if (path.isEmpty())
                return fail ("--output-dir takes a folder");
            options.outputDir = juce::File::getCurrentWorkingDirectory().getChildFile (path);
            fileOnly.add (argument);
        }
        else if (argument == "--format")
        {
            options.format = formatNamed (nextValue());
            if (!options.format.has_value())
                return fail ("--format takes wav, aiff or flac");
            fileOnly.add (argument);
        }
        else if (argument == "--bits")
        {
            options.depth = depthNamed (nextValue());
            if (!options.depth.has_value())
                return fail ("--bits takes 16, 24, 32 or float");
            fileOnly.add (argument);
        }
        else if (argument == "--jobs")
        {
            const auto text = nextValue();
            options.jobs =
                text.containsOnly ("0123456789") && text.isNotEmpty() && text.length() <= 4 ? text.getIntValue() : 0;
            if (options.jobs < 1 || options.jobs > 256)
                return fail ("--jobs takes a whole number from 1 to 256");
        }
        else if (argument == "--no-dither")
            options.dither = false;
        else if (argument == "--overwrite")
            options.overwrite = true;
        else if (argument == "--version")
            options.showVersion = true;
        else if (argument == "--compensate-latency")
            options.compensateLatency = true;
        else if (argument == "--allow-short")
        {
            options.allowShort = true;
            fileOnly.add (argument);
        }
        else if (argument == "--list-params")
            options.listParameters = true;
        else if (argument.startsWith ("-") && argument != "-")
            return fail ("unknown option " + argument);
        else
            files.add (argument);
    }

    // A stable sort, so --at changes at the same time keep their command-line order and are
    // applied in that order.
    std::stable_sort (options.changes.begin(),
                      options.changes.end(),
                      [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
    // --version is answered whatever else was given, so no further check applies.
    if (options.showVersion)
        return juce::Result::ok();
    // The response and the parameter list without files read no input, so options that only shape
    // the rendering of files are refused there.
    if (options.response != juce::File() || (options.listParameters && files.isEmpty()))
    {
        if (!timedOnly.isEmpty())
            return fail ("--at goes with INPUT and OUTPUT");
        if (!fileOnly.isEmpty())
            return fail (fileOnly[0] + " goes with INPUT and OUTPUT");
    }
    if (options.response != juce::File())
        return files.isEmpty() ? juce::Result::ok() : fail ("--response takes no INPUT or OUTPUT");
    if (!responseOnly.isEmpty())
        return fail (responseOnly[0] + " goes with --response");
    if (options.listParameters && files.isEmpty())
        return juce::Result::ok();
    // Only when both are given can the pair be checked here; otherwise planJob checks each job's
    // actual pair.
    if (options.format.has_value() && options.depth.has_value())
        if (auto fits = checkDepth (*options.format, *options.depth); fits.failed())
            return fits;

    const auto here = juce::File::getCurrentWorkingDirectory();
    if (options.outputDir != juce::File())
    {
        if (files.isEmpty())
            return fail ("expected at least one INPUT before --output-dir");
        for (const auto& path : files)
            options.inputs.push_back (here.getChildFile (path));
        return juce::Result::ok();
    }
    // Without --output-dir there must be exactly INPUT and OUTPUT: one file, or three, is refused.
    if (files.size() != 2)
        return fail ("expected INPUT and OUTPUT, or INPUT... --output-dir DIR");

    options.inputs = { here.getChildFile (files[0]) };
    options.output = here.getChildFile (files[1]);
    if (sameFile (options.inputs[0], options.output))
        return fail ("OUTPUT must not be INPUT");
    return juce::Result::ok();
}

namespace
{
    // The input's own depth as near as the format allows: FLAC holds 16 or 24 bits, AIFF no float.
    SampleDepth defaultDepth (const InputDescription& input, FileFormat format)
    {
        // Depth goes up to at least 16 bits (8-bit input gives 16). It is kept if the format takes
        // it; otherwise it becomes integer, at most 24 bits, so a 32-bit float input written as
        // FLAC becomes 24-bit integer.
        auto depth = input.depth;
        depth.bits = juce::jmax (16, depth.bits);
        if (checkDepth (format, depth).wasOk())
            return depth;
        return { juce::jmin (depth.bits, 24), false };
    }
} // namespace

// Fills `job` and checks all that can be known before rendering. The output is chosen first,
// because the depth depends on its format and the collision checks on its path. `taken` holds the
// outputs of jobs already planned.
juce::Result planJob (const juce::File& input,
                      const Options& options,
                      AudioFileReaders& readers,
                      const std::vector<juce::File>& taken,
                      Job& job)
{
    const auto name = input.getFullPathName();
    if (!input.existsAsFile())
        return fail ("input not found: " + name);
    // Null when the file is not WAV, AIFF or FLAC as these readers see it.
    const auto reader = readers.open (input);
    if (reader == nullptr)
        return fail ("cannot read input as WAV, AIFF or FLAC: " + name);
    const auto description = AudioFileReaders::describe (*reader);

    job.input = input;
    job.inputBytes = input.getSize();
    if (options.outputDir != juce::File())
    {
        job.format = options.format.value_or (description.format);
        // Same name; the extension changes only with the format.
        const auto extension = job.format == description.format ? input.getFileExtension() : extensionOf (job.format);
        job.output = options.outputDir.getChildFile (input.getFileNameWithoutExtension() + extension);
    }
    else
    {
        job.output = options.output;
        // Format precedence: --format, then OUTPUT's extension, then the input's own format.
        job.format = options.format.value_or (formatOfFile (options.output).value_or (description.format));
    }
    job.depth = options.depth.value_or (defaultDepth (description, job.format));
    if (auto fits = checkDepth (job.format, job.depth); fits.failed())
        return fail (fits.getErrorMessage() + ": " + name);
    // The length checked against the format's limits is the number of frames the file holds, not
    // the number its header claims.
    const auto frames = readers.integrityOf (*reader, input).framesPresent;
    if (auto fits = checkLength (job.format, job.depth, (int) reader->numChannels, frames); fits.failed())
        return fail (fits.getErrorMessage() + ": " + name);
    // A writer may refuse the rate (FLAC's above 655350 Hz): said before anything is rendered.
    if (createWriter (std::make_unique<juce::MemoryOutputStream>(),
                      job.format,
                      job.depth,
                      reader->sampleRate,
                      (int) reader->numChannels) == nullptr)
        return fail ("cannot write " + nameOf (job.format) + " at " + juce::String (reader->sampleRate) +
                     " Hz (WAV can): " + name);

    // Checked against every input, not only this one, so that no job's output can replace another
    // job's input.
    for (const auto& other : options.inputs)
        if (sameFile (other, job.output))
            return fail ("would overwrite the input " + other.getFullPathName() + ": " + name);
    for (const auto& other : taken)
        if (sameFile (other, job.output))
            return fail ("another input also goes to " + job.output.getFullPathName() + ": " + name);
    // An existing file is refused only in folder mode; the INPUT OUTPUT form replaces OUTPUT as
    // asked.
    if (options.outputDir != juce::File() && job.output.exists() && !options.overwrite)
        return fail (job.output.getFullPathName() + " exists (--overwrite replaces it): " + name);
    return juce::Result::ok();
}

// The preset comes first and the --set options follow in order, so each setting overrides the
// preset and any earlier setting. --at settings are only checked here and are applied during
// rendering.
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
    // One line per parameter: its index, ID, quoted name, range, default and current value, padded
    // into columns.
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

namespace
{
    // A file written through a buffer of its own, which remembers any failed write, the last
    // one too, made as its writer deletes it: a full disk may show only there. Flushing hands
    // the buffer to the system without forcing it onto the disk (the framework's file stream
    // would wait for the disk each time), as other audio tools do.
    class CheckedFileOutputStream final : public juce::OutputStream
    {
    public:
        // The file stream is given no buffer of its own (size 0), since this class buffers.
        // `failedFlag` belongs to the caller, which reads it after the writer and this stream are
        // gone.
        CheckedFileOutputStream (const juce::File& target, bool& failedFlag)
            : file (target, 0)
            , failed (failedFlag)
        {
            buffer.reserve (capacity);
        }

        // The last bytes are written here, as the writer deletes the stream. A failure can only be
        // recorded in the flag, since a destructor returns nothing.
        ~CheckedFileOutputStream() override { flush(); }

        bool openedOk() const { return file.openedOk(); }

        void flush() override
        {
            if (!buffer.empty() && !file.write (buffer.data(), buffer.size()))
                failed = true;
            buffer.clear();
        }

        bool write (const void* data, size_t numBytes) override
        {
            // What would overflow the buffer sends it out first. With 900 KiB held, a 200 KiB
            // write flushes those bytes and then buffers the new 200 KiB.
            if (buffer.size() + numBytes > capacity)
                flush();
            // A write of 1 MiB or more goes straight to the file rather than through the buffer.
            if (numBytes >= capacity)
                failed = failed || !file.write (data, numBytes);
            else
                buffer.insert (
                    buffer.end(), static_cast<const char*> (data), static_cast<const char*> (data) + numBytes);
            // Reports false once any earlier write failed, not only this one.
            return !failed;
        }

        bool setPosition (juce::int64 position) override
        {
            // Buffered bytes are written before the move, so that they land where they were meant
            // to. Writers seek back like this to fill in headers.
            flush();
            return file.setPosition (position) && !failed;
        }

        // The position counts the bytes still held in the buffer, which the file stream has not
        // seen yet.
        juce::int64 getPosition() override { return file.getPosition() + static_cast<juce::int64> (buffer.size()); }

    private:
        static constexpr size_t capacity = 1 << 20;
        juce::FileOutputStream file;
        std::vector<char> buffer;
        bool& failed;
    };

    // Float samples as they are, integers rounded (and dithered) by the quantiser.
    class SampleSink
    {
    public:
        // Integer output goes through a quantiser into per-channel int buffers of `blockSize`
        // samples. write() therefore must not be given more than `blockSize` samples; float output
        // needs neither.
        SampleSink (juce::AudioFormatWriter& writerToUse, const Job& job, bool dither, int numChannels, int blockSize)
            : writer (writerToUse)
        {
            if (!job.depth.isFloat)
            {
                quantiser.emplace (job.depth.bits, dither, numChannels);
                integers.resize ((size_t) numChannels, std::vector<int> ((size_t) blockSize));
                for (auto& channel : integers)
                    pointers.push_back (channel.data());
            }
        }

        bool write (const juce::AudioBuffer<float>& block, int numSamples)
        {
            if (!quantiser.has_value())
                return writer.writeFromAudioSampleBuffer (block, 0, numSamples);
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                quantiser->process (
                    channel, block.getReadPointer (channel), integers[(size_t) channel].data(), numSamples);
            return writer.write (const_cast<const int**> (pointers.data()), numSamples);
        }

        // Float output is never clipped here, so it reports 0.
        juce::int64 clippedSamples() const { return quantiser.has_value() ? quantiser->getClippedSamples() : 0; }

    private:
        juce::AudioFormatWriter& writer;
        std::optional<Quantiser> quantiser;
        std::vector<std::vector<int>> integers;
        std::vector<int*> pointers;
    };
} // namespace

// Renders one job with the given processor. The processor may be reused between files, so it is
// reset to `startValues` and prepared for this file's layout and rate before anything is read.
// `progress` gets the fraction written so far.
juce::Result renderFile (RodarororAudioProcessor& processor,
                         const std::vector<float>& startValues,
                         const Job& job,
                         const Options& options,
                         Report& report,
                         const std::function<void (double)>& progress)
{
    const auto inputName = job.input.getFullPathName();
    const auto outputName = job.output.getFullPathName();
    AudioFileReaders readers;
    const auto reader = readers.open (job.input);
    if (reader == nullptr)
        return fail ("cannot read input as WAV, AIFF or FLAC: " + inputName);

    const auto channels = (int) reader->numChannels;
    if (channels != 1 && channels != 2)
        return fail ("unsupported channel count " + juce::String (channels) + " (mono or stereo only): " + inputName);
    if (reader->sampleRate <= 0.0)
        return fail ("input has no sample rate: " + inputName);

    const auto& parameters = processor.getParameters();
    // Every file starts from the same parameter values, whatever an earlier file's --at changes
    // left behind.
    for (size_t index = 0; index < startValues.size(); ++index)
        parameters[(int) index]->setValueNotifyingHost (startValues[index]);
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // The layout is set to match the input before prepareToPlay, which then sees the right channel
    // count.
    processor.setBusesLayout ({ { layout }, { layout } });
    processor.prepareToPlay (reader->sampleRate, options.blockSize);

    // Rendering goes to a temporary file beside the output. An early return leaves the output as
    // it was, and the temporary file is deleted with this object.
    juce::TemporaryFile temporary (job.output);
    bool writeFailed = false;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<CheckedFileOutputStream> (temporary.getFile(), writeFailed);
        if (!stream->openedOk())
            return fail ("cannot write output: " + outputName);
        // The stream is moved into the writer, which owns it from here on.
        writer = createWriter (std::move (stream), job.format, job.depth, reader->sampleRate, channels);
        if (writer == nullptr)
            return fail ("cannot write " + nameOf (job.format) + " at " + juce::String (reader->sampleRate) +
                         " Hz: " + outputName);
    }
    SampleSink sink (*writer, job, options.dither, channels, options.blockSize);

    const auto totalSamples = reader->lengthInSamples;
    report.framesInHeader = totalSamples;
    // Whether the input is whole: for WAV and AIFF known now, for FLAC once it has been read.
    const auto checkInput = [&]
    {
        const auto integrity = readers.integrityOf (*reader, job.input);
        report.framesInFile = integrity.framesPresent;
        if (integrity.damage.isNotEmpty())
            return fail ("damaged input: " + integrity.damage + ": " + inputName);
        if (integrity.framesPresent < totalSamples && !options.allowShort)
            return fail ("input cut short: it holds " + juce::String (integrity.framesPresent) + " of the " +
                         juce::String (totalSamples) + " frames its header claims, " +
                         juce::String (totalSamples - integrity.framesPresent) +
                         " missing (--allow-short renders them as silence): " + inputName);
        return juce::Result::ok();
    };
    if (auto whole = checkInput(); whole.failed())
        return whole;

    const auto framesPresent = report.framesInFile;
    // Only the frames the file holds are read; a shorter file is padded with silence in the loop.
    ReadAhead input (*reader, channels, framesPresent);
    juce::AudioBuffer<float> buffer (channels, options.blockSize), aligned (channels, options.blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0;
    juce::int64 written = 0;
    auto nextChange = options.changes.begin();
    // Rounds to the nearest sample: 1.5 s at 44100 Hz is sample 66150.
    const auto sampleOf = [rate = reader->sampleRate] (const TimedSetting& change)
    { return (juce::int64) std::llround (change.seconds * rate); };

    // With the latency compensated, the output is taken that much later than it was made, and
    // processing runs on past the end of the input, on silence, for the tail the processor holds.
    const auto latency = [&] { return options.compensateLatency ? processor.getLatencySamples() : 0; };
    LatencyAligner aligner (
        channels, latency(), dsp::SmoothRamp<float>::stepsFor (reader->sampleRate, dsp::SignalChain::fadeSeconds));
    // The loop runs until the output is as long as the input. With latency it goes on past the
    // input's end, feeding silence, until the delayed tail has come out.
    while (written < totalSamples)
    {
        // Every change due at or before this sample is applied before the block; a change timed
        // beyond the end of the rendering is never reached.
        for (; nextChange != options.changes.end() && sampleOf (*nextChange) <= position; ++nextChange)
            if (auto result = applySetting (processor, nextChange->setting); result.failed())
                return result;
        auto length = (juce::int64) options.blockSize;
        // The block ends where the next change falls, so the change takes effect on its exact
        // sample. At position 1000 with a change at 1200, a 512-sample block shrinks to 200. The
        // length is at least 1, because every change at or before `position` has already been
        // applied.
        if (nextChange != options.changes.end())
            length = juce::jmin (length, sampleOf (*nextChange) - position);
        // A view of `buffer`'s channels, `length` samples long, without copying.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, 0, (int) length);

        // Past the frames the file holds, the block stays silent.
        const auto fromFile = (int) juce::jlimit ((juce::int64) 0, length, framesPresent - position);
        block.clear();
        // After a failed read the input is checked again first, so that damage or a short end is
        // reported for what it is rather than as a plain read error.
        if (fromFile > 0 && !input.read (block, fromFile))
        {
            if (auto whole = checkInput(); whole.failed())
                return whole;
            return fail ("read error in " + inputName);
        }
        // Input levels are taken from the file's samples alone, before processBlock overwrites the
        // block in place.
        report.in.add (block, fromFile);

        processor.processBlock (block, midi);
        aligner.push (block, (int) length, latency());
        position += length;

        // Takes what the aligner has ready in pieces of at most `blockSize`, since SampleSink
        // holds no more. It never takes past `totalSamples`, so the output is exactly as long as
        // the input.
        for (auto ready = juce::jmin ((juce::int64) aligner.available(), totalSamples - written); ready > 0;)
        {
            const auto count = (int) juce::jmin (ready, (juce::int64) options.blockSize);
            aligner.pop (aligned, count);
            // The flag is checked as well, because a failed flush inside the stream need not show
            // in the writer's result.
            if (!sink.write (aligned, count) || writeFailed)
                return fail ("write error (is the disk full?): " + outputName);
            report.out.add (aligned, count);
            written += count;
            ready -= count;
        }
        if (progress)
            progress (totalSamples > 0 ? (double) written / (double) totalSamples : 1.0);
    }
    // A last check catches damage found only while reading to the end.
    if (auto whole = checkInput(); whole.failed())
        return whole;

    report.latencySamples = processor.getLatencySamples();
    report.clippedSamples = sink.clippedSamples();
    // Deleting the writer completes the file and deletes the stream, whose final flush can fail;
    // the flag is read only after that.
    writer.reset();
    if (writeFailed)
        return fail ("write error (is the disk full?): " + outputName);
    // The output is replaced only now, once everything has been written.
    if (!temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot write output: " + outputName);
    return juce::Result::ok();
}
} // namespace render
