// sombrix2-render over many files: one failure never costs the others, nothing is overwritten
// unasked, and the result does not depend on how many files are rendered at once.
#include "RenderToolSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace rendertool;

namespace
{
// Extends the render tool's test base with an output folder and a sorted listing of the files a
// run leaves behind.
class RenderBatch : public RenderTool
{
protected:
    // A subfolder of the fixture's folder that the tests never create themselves; runs given it
    // through withOutputDir are expected to make it.
    juce::File outputs{ folder.getChildFile ("out") };

    juce::StringArray withOutputDir (juce::StringArray arguments) const
    {
        arguments.addArray ({ "--output-dir", outputs.getFullPathName() });
        return arguments;
    }

    // What is in the output folder besides the finished files: nothing, or a render left
    // something half-written behind.
    juce::StringArray filesIn (const juce::File& dir) const
    {
        juce::StringArray names;
        // Lists files only, without subfolders and without recursing.
        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        // A case-sensitive sort makes the comparison independent of directory order.
        names.sort (false);
        return names;
    }
};
} // namespace

TEST_F (RenderBatch, ABrokenFileAmongGoodOnesIsReportedAndTheRestAreRendered)
{
    const auto first = writeAudio ("first.wav", testsignals::noise (2, 4800), 48000.0);
    const auto second = writeAudio ("second.aiff", testsignals::noise (1, 4800), 44100.0);
    // Starts with a RIFF tag but is plain text, so it is a broken file rather than a missing one.
    // Together with the missing path and the zero-byte file, it makes three failing inputs out of
    // five.
    file ("broken.wav").replaceWithText ("RIFF but not really");
    const auto empty = file ("empty.wav");
    ASSERT_TRUE (empty.create());

    const auto run = runTool (withOutputDir ({ first.getFullPathName(),
                                               file ("broken.wav").getFullPathName(),
                                               file ("missing.wav").getFullPathName(),
                                               empty.getFullPathName(),
                                               second.getFullPathName() }));

    // Exit code 1 marks a batch that had any failure, even though two outputs were written.
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (
        run.output.contains ("cannot read input as WAV, AIFF or FLAC: " + file ("broken.wav").getFullPathName()))
        << run.output;
    EXPECT_TRUE (run.output.contains ("input not found: " + file ("missing.wav").getFullPathName())) << run.output;
    EXPECT_TRUE (run.output.contains ("cannot read input as WAV, AIFF or FLAC: " + empty.getFullPathName()))
        << run.output;
    EXPECT_TRUE (run.output.contains ("3 of 5 files failed")) << run.output;
    EXPECT_EQ (filesIn (outputs), juce::StringArray ({ "first.wav", "second.aiff" }));
    // The AIFF output keeps its extension and the input's 4800 frames at 44100 Hz.
    EXPECT_EQ (read (outputs.getChildFile ("second.aiff")).getNumSamples(), 4800);
}

TEST_F (RenderBatch, NeverOverwritesAnInputAndAnExistingOutputOnlyWhenAsked)
{
    const auto input = writeAudio ("take.wav", testsignals::noise (2, 4800), 48000.0);
    const auto original = input.loadFileAsString();

    // The input's own folder as the output folder.
    for (const auto& options : { juce::StringArray{}, juce::StringArray{ "--overwrite" } })
    {
        // The output folder is the input's own folder. The run is refused with or without
        // --overwrite, and the input's bytes stay the same.
        juce::StringArray arguments{ input.getFullPathName(), "--output-dir", folder.getFullPathName() };
        arguments.addArray (options);
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains ("would overwrite the input")) << run.output;
        EXPECT_EQ (input.loadFileAsString(), original);
    }

    // An output that exists already.
    ASSERT_TRUE (outputs.createDirectory());
    ASSERT_TRUE (outputs.getChildFile ("take.wav").replaceWithText ("keep me"));
    const auto other = writeAudio ("other.wav", testsignals::noise (2, 4800), 48000.0);
    // take.wav already exists in the output folder, so only that file is refused; other.wav in the
    // same run is still written.
    const auto refused = runTool (withOutputDir ({ input.getFullPathName(), other.getFullPathName() }));
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("exists (--overwrite replaces it)")) << refused.output;
    EXPECT_EQ (outputs.getChildFile ("take.wav").loadFileAsString(), "keep me");
    EXPECT_TRUE (outputs.getChildFile ("other.wav").existsAsFile());

    // With --overwrite, the placeholder text is replaced by a 4800-frame render.
    const auto replaced = runTool (withOutputDir ({ "--overwrite", input.getFullPathName() }));
    EXPECT_EQ (replaced.exitCode, 0) << replaced.output;
    EXPECT_EQ (read (outputs.getChildFile ("take.wav")).getNumSamples(), 4800);

    // Two inputs of the same name from different folders would land on one file.
    ASSERT_TRUE (folder.getChildFile ("elsewhere").createDirectory());
    const auto twin = writeAudio ("elsewhere/other.wav", testsignals::noise (2, 4800), 48000.0);
    // Both inputs are named other.wav, so even --overwrite does not let the second one replace the
    // first.
    const auto clash = runTool (withOutputDir ({ "--overwrite", other.getFullPathName(), twin.getFullPathName() }));
    EXPECT_EQ (clash.exitCode, 1);
    EXPECT_TRUE (clash.output.contains ("another input also goes to")) << clash.output;
}

TEST_F (RenderBatch, AFolderThatCannotBeMadeOrAFullDiskLeavesNothingHalfWritten)
{
    const auto small = writeAudio ("small.wav", testsignals::noise (2, 4800), 48000.0);
    const auto large = writeAudio ("large.wav", testsignals::noise (2, 480000), 48000.0);

    // The output folder would have to be made inside a file.
    const auto blocked =
        runTool ({ small.getFullPathName(), "--output-dir", small.getChildFile ("out").getFullPathName() });
    // The output folder would sit under small.wav, which is a file, so creating the folder fails.
    EXPECT_EQ (blocked.exitCode, 1);
    EXPECT_TRUE (blocked.output.contains ("cannot create the folder")) << blocked.output;

    // Writes past 1 MB fail, as on a full disk: the large file's float output (3.8 MB) fails and
    // leaves nothing behind; the small one's fits and is written.
    const auto run = runToolMeasuringMemory (
        withOutputDir ({ "--bits", "float", "--jobs", "1", small.getFullPathName(), large.getFullPathName() }),
        1024 * 1024);
    // The write error goes to the error stream and names the large file.
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.errors.contains ("write error") && run.errors.contains ("large.wav")) << run.errors;
    // Only small.wav remains: there is no partial large.wav and no temporary file.
    EXPECT_EQ (filesIn (outputs), juce::StringArray ({ "small.wav" }));
}

TEST_F (RenderBatch, EachFilesOutputDoesNotDependOnHowManyAreRenderedAtOnce)
{
    juce::StringArray inputs;
    // Inputs alternate mono and stereo at 44100 Hz, with lengths of 9000, 10000, 11000 and 12000
    // samples.
    for (int i = 0; i < 4; ++i)
        inputs.add (writeAudio ("in" + juce::String (i) + ".wav",
                                testsignals::noise (i % 2 + 1, 9000 + 1000 * i, 0.5f, i),
                                44100.0)
                        .getFullPathName());

    // Dither, automation and a factor change: everything that carries state from block to block.
    const juce::StringArray settings{ "--set",     "os=2x", "--set", "knob5=6", "--at",   "0.1",
                                      "knob14=-3", "--at",  "0.15",  "os=4x",   "--bits", "16" };
    std::vector<juce::StringArray> contents;
    // The same settings and inputs are rendered with one, two and three jobs, each into its own
    // folder.
    for (const auto* jobs : { "1", "2", "3" })
    {
        const auto dir = folder.getChildFile (juce::String ("jobs") + jobs);
        auto arguments = settings;
        arguments.addArray (inputs);
        arguments.addArray ({ "--jobs", jobs, "--output-dir", dir.getFullPathName() });
        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        juce::StringArray bytes;
        for (int i = 0; i < 4; ++i)
        {
            juce::MemoryBlock data;
            ASSERT_TRUE (dir.getChildFile ("in" + juce::String (i) + ".wav").loadFileAsData (data));
            // Base64 turns each file's bytes into a string, so whole batches compare as string
            // arrays.
            bytes.add (data.toBase64Encoding());
        }
        contents.push_back (bytes);
    }
    // Every output must be byte-identical across job counts, dither included.
    EXPECT_EQ (contents[0], contents[1]);
    EXPECT_EQ (contents[0], contents[2]);
}

TEST_F (RenderBatch, ShowsNoProgressWhenItsOutputIsNotATerminal)
{
    const auto input = writeAudio ("in.wav", testsignals::noise (2, 96000), 48000.0);
    const auto run = runTool (withOutputDir ({ input.getFullPathName() }));
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // When the output is captured, it must contain no escape character and no '#', only the
    // per-file report.
    EXPECT_FALSE (run.output.contains ("\x1b")) << run.output;
    EXPECT_FALSE (run.output.contains ("#")) << run.output;
    EXPECT_TRUE (run.output.contains ("wrote " + outputs.getChildFile ("in.wav").getFullPathName())) << run.output;
}
