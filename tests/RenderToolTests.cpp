// End-to-end: runs the built sombrix2-render binary as a user would.
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace
{
struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run runTool (const juce::StringArray& arguments)
{
    juce::StringArray command{ SOMBRIX2_RENDER_PATH };
    command.addArray (arguments);
    juce::ChildProcess process;
    EXPECT_TRUE (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    Run run;
    run.output = process.readAllProcessOutput();
    EXPECT_TRUE (process.waitForProcessToFinish (60000));
    run.exitCode = (int) process.getExitCode();
    return run;
}

class RenderTool : public ::testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File writeAudio (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        const auto target = file (name);
        std::unique_ptr<juce::AudioFormat> format;
        if (name.endsWith (".aiff"))
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return target;
    }

    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& f)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f));
    }

    juce::AudioBuffer<float> read (const juce::File& f)
    {
        auto reader = open (f);
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    juce::TemporaryFile temporaryFolder;
    juce::File folder{ temporaryFolder.getFile() };

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F (RenderTool, RendersAStereoWavToFloatWavAtTheInputRateAndReports)
{
    const auto input = writeAudio ("in.wav", testsignals::noise (2, 24000, 0.3f), 48000.0);
    const auto run = runTool ({ "--set",
                                "os=4x",
                                "--set",
                                "knob5=6",
                                "--set",
                                "dswitcH power=on",
                                "--block",
                                "300",
                                input.getFullPathName(),
                                file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("latency: 4 samples")) << run.output;
    EXPECT_TRUE (run.output.contains ("in:  peak")) << run.output;

    auto reader = open (file ("out.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->lengthInSamples, 24000);
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
}

TEST_F (RenderTool, CompensatedLatencyLinesTheOutputUpWithTheInput)
{
    juce::AudioBuffer<float> impulse (1, 8000);
    impulse.clear();
    impulse.setSample (0, 3000, 0.5f);
    const auto input = writeAudio ("impulse.aiff", impulse, 44100.0);

    const auto peakPosition = [&] (bool compensate)
    {
        juce::StringArray arguments{ "--set", "os=2x" };
        if (compensate)
            arguments.add ("--compensate-latency");
        arguments.addArray ({ input.getFullPathName(), file ("aligned.wav").getFullPathName() });
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;

        const auto output = read (file ("aligned.wav"));
        EXPECT_EQ (output.getNumChannels(), 1);
        EXPECT_EQ (output.getNumSamples(), 8000);
        int peakAt = 0;
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (std::abs (output.getSample (0, i)) > std::abs (output.getSample (0, peakAt)))
                peakAt = i;
        return peakAt;
    };
    // The 2x half-band filters delay by 3 whole samples (reported) plus a fraction, so the
    // compensated peak sits at most one sample late and exactly 3 earlier than without.
    const auto compensated = peakPosition (true);
    EXPECT_GE (compensated, 3000);
    EXPECT_LE (compensated, 3001);
    EXPECT_EQ (peakPosition (false) - compensated, 3);
}

TEST_F (RenderTool, RestoresAPresetBeforeApplyingSettings)
{
    // A preset blob with the input gain at -12 dB, the rest at defaults (bands at 0 dB).
    juce::ValueTree state ("Sombrix2");
    state.appendChild (juce::ValueTree ("PARAM", { { "id", "knob13" }, { "value", -12.0 } }), nullptr);
    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream stream (blob, false);
        state.writeToStream (stream);
    }
    ASSERT_TRUE (file ("quiet.rcp").replaceWithData (blob.getData(), blob.getSize()));

    const auto input = writeAudio ("in.wav", testsignals::sine (2, 48000, 440.0, 48000.0, 0.5f), 48000.0);
    const auto run = runTool ({ "--preset",
                                file ("quiet.rcp").getFullPathName(),
                                "--set",
                                "knob14=-6",
                                input.getFullPathName(),
                                file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto output = read (file ("out.wav"));
    const auto gainDb =
        juce::Decibels::gainToDecibels (testsignals::rms (output, 0, 24000, 24000) / (0.5 / std::sqrt (2.0)));
    EXPECT_NEAR (gainDb, -18.0, 0.05);
}

TEST_F (RenderTool, ListsEveryParameterWithItsCurrentValue)
{
    const auto run = runTool ({ "--set", "knob1=120", "--list-params" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::StringArray lines;
    lines.addLines (run.output.trim());
    ASSERT_EQ (lines.size(), 26);
    EXPECT_TRUE (lines[3].contains ("knob1") && lines[3].contains ("\"LBandFreq\"") && lines[3].endsWith ("value 120"))
        << lines[3];
    EXPECT_TRUE (lines[25].contains ("off|2x|4x|8x")) << lines[25];
}

TEST_F (RenderTool, BadInputFailsWithOneLineAndNoOutputFile)
{
    const auto stereo = writeAudio ("in.wav", testsignals::noise (2, 1000), 48000.0);
    const auto surround = writeAudio ("surround.wav", testsignals::noise (3, 1000), 48000.0);
    file ("text.wav").replaceWithText ("not audio");
    file ("broken.rcp").replaceWithText ("not a state");
    const auto out = file ("out.wav").getFullPathName();

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        const char* message;
    };
    const Case cases[] = {
        { "missing input", { file ("absent.wav").getFullPathName(), out }, "input not found" },
        { "unreadable input", { file ("text.wav").getFullPathName(), out }, "cannot read input" },
        { "three channels", { surround.getFullPathName(), out }, "unsupported channel count 3" },
        { "unknown parameter",
          { "--set", "knob99=1", stereo.getFullPathName(), out },
          "unknown parameter ID 'knob99'" },
        { "not a value of it",
          { "--set", "os=16x", stereo.getFullPathName(), out },
          "neither a number nor a value of os" },
        { "text for a knob", { "--set", "knob1=loud", stereo.getFullPathName(), out }, "neither a number" },
        { "output is input", { stereo.getFullPathName(), stereo.getFullPathName() }, "OUTPUT must not be INPUT" },
        { "invalid preset",
          { "--preset", file ("broken.rcp").getFullPathName(), stereo.getFullPathName(), out },
          "not a valid preset" },
        { "missing OUTPUT", { stereo.getFullPathName() }, "expected INPUT and OUTPUT" },
        { "bad block size", { "--block", "0", stereo.getFullPathName(), out }, "--block takes" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runTool (c.arguments);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains ("sombrix2-render: ") && run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (file ("out.wav").exists());
    }
}
