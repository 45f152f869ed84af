// sombrix2-render over inputs that are not what they say: cut short, damaged, or honest about
// not knowing their length. A file it cannot render right fails with its name and nothing
// written; one it can is rendered whole.
#include "RenderToolSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using namespace rendertool;

namespace
{
class RenderDamagedInput : public RenderTool
{
protected:
    // Two seconds of a tone and noise at 48 kHz, made by sox in any format it writes.
    juce::File makeInput (const juce::String& name, const juce::StringArray& formatOptions)
    {
        const auto target = file (name);
        juce::StringArray command{ "sox", "-n", "-r", "48000", "-c", "2" };
        command.addArray (formatOptions);
        command.addArray ({ target.getFullPathName(), "synth", "2", "sine", "440", "whitenoise", "gain", "-12" });
        const auto made = runProgram (command);
        EXPECT_EQ (made.exitCode, 0) << made.output;
        return target;
    }

    static void cutTo (const juce::File& f, juce::int64 bytes)
    {
        ASSERT_EQ (truncate (f.getFullPathName().toRawUTF8(), bytes), 0);
    }

    static void flipByteAt (const juce::File& f, juce::int64 offset)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        static_cast<char*> (bytes.getData())[offset] ^= 0x5a;
        ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // Nothing of a failed render is left: no output, no temporary file.
    void expectNothingWritten (const juce::File& output) const
    {
        EXPECT_FALSE (output.exists());
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
    }
};

constexpr juce::int64 inputFrames = 96000;
} // namespace

TEST_F (RenderDamagedInput, AFileCutShortFailsWithWhatIsMissingUnlessAllowed)
{
    struct Case
    {
        const char* name;
        juce::StringArray format;
        double keep; // the share of the file's bytes left
    };
    const Case cases[] = {
        { "early.flac", { "-b", "16" }, 0.3 }, { "half.flac", { "-b", "24" }, 0.5 },
        { "late.flac", { "-b", "16" }, 0.93 }, { "cut.wav", { "-b", "24" }, 0.6 },
        { "cut.aiff", { "-b", "16" }, 0.6 },   { "float.wav", { "-e", "floating-point", "-b", "32" }, 0.8 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = makeInput (c.name, c.format);
        cutTo (input, (juce::int64) ((double) input.getSize() * c.keep));
        const auto output = file ("out.wav");

        const auto refused = runTool ({ input.getFullPathName(), output.getFullPathName() });
        EXPECT_EQ (refused.exitCode, 1);
        EXPECT_TRUE (refused.output.contains ("input cut short: it holds ") &&
                     refused.output.contains (" of the 96000 frames its header claims") &&
                     refused.output.contains ("--allow-short") && refused.output.contains (input.getFullPathName()))
            << refused.output;
        // About as many frames as bytes were kept (FLAC's frames vary in size).
        const auto held = refused.output.fromFirstOccurrenceOf ("it holds ", false, false).getLargeIntValue();
        EXPECT_NEAR ((double) held / (double) inputFrames, c.keep, 0.08) << refused.output;
        expectNothingWritten (output);

        const auto allowed = runTool ({ "--allow-short", input.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (allowed.exitCode, 0) << allowed.output;
        EXPECT_TRUE (allowed.output.contains ("warning: " + input.getFullPathName() + " holds " + juce::String (held) +
                                              " of the 96000 frames"))
            << allowed.output;
        const auto rendered = read (output);
        EXPECT_EQ (rendered.getNumSamples(), inputFrames);
        // What was there is rendered; the rest is silence.
        EXPECT_GT (rendered.getMagnitude (0, (int) held - 1000), 0.1f);
        EXPECT_LT (rendered.getMagnitude ((int) held + 64, (int) (inputFrames - held) - 64), 1e-4f); // dither

        output.deleteFile();
    }
}

TEST_F (RenderDamagedInput, ADamagedFlacFrameFailsWithWhereItIs)
{
    // A flipped byte in the middle of a frame's audio fails its checksum; in a frame's header it
    // breaks the frame. Either way libFLAC alone would hand over silence in its place.
    for (const auto share : { 0.25, 0.5, 0.75 })
    {
        SCOPED_TRACE (share);
        const auto input = makeInput ("damaged.flac", { "-b", "16" });
        flipByteAt (input, (juce::int64) ((double) input.getSize() * share));
        const auto output = file ("out.wav");

        // Not even when a file cut short would be let through.
        for (auto arguments : { juce::StringArray(), juce::StringArray{ "--allow-short" } })
        {
            arguments.addArray ({ input.getFullPathName(), output.getFullPathName() });
            const auto run = runTool (arguments);
            EXPECT_EQ (run.exitCode, 1);
            EXPECT_TRUE (run.output.contains ("damaged input: the FLAC frame at ") &&
                         run.output.contains (input.getFullPathName()))
                << run.output;
            // It names the place: about where the byte was flipped.
            const auto seconds = run.output.fromFirstOccurrenceOf ("frame at ", false, false).getDoubleValue();
            EXPECT_NEAR (seconds, 2.0 * share, 0.25) << run.output;
            expectNothingWritten (output);
        }
        input.deleteFile();
    }
}

// Audio written to a pipe cannot go back to its header: a WAV then says its length is unknown
// (sox writes 0x7ffff000, others 0 or all ones), a FLAC gives none. Both are read to their end.
TEST_F (RenderDamagedInput, AStreamThatCouldNotWriteItsLengthIsReadToItsEnd)
{
    const auto reference = makeInput ("whole.wav", { "-b", "16" });
    const auto expected = file ("expected.wav");
    ASSERT_EQ (runTool ({ reference.getFullPathName(), expected.getFullPathName() }).exitCode, 0);
    const auto expectedAudio = read (expected);

    const auto withDataSize = [&] (const juce::String& name, uint32_t size)
    {
        juce::MemoryBlock bytes;
        reference.loadFileAsData (bytes);
        auto* begin = static_cast<unsigned char*> (bytes.getData());
        const char tag[] = "data";
        auto* sizeField = std::search (begin, begin + bytes.getSize(), tag, tag + 4) + 4;
        for (int i = 0; i < 4; ++i)
            sizeField[i] = (unsigned char) (size >> (8 * i));
        const auto target = file (name);
        target.replaceWithData (bytes.getData(), bytes.getSize());
        return target;
    };
    const auto flac = file ("whole.flac");
    ASSERT_EQ (runProgram ({ "sox", reference.getFullPathName(), flac.getFullPathName() }).exitCode, 0);
    juce::MemoryBlock flacBytes;
    flac.loadFileAsData (flacBytes);
    // STREAMINFO's 36-bit frame count: the low nibble of byte 21 and bytes 22 to 25.
    auto* info = static_cast<unsigned char*> (flacBytes.getData());
    info[21] &= 0xf0;
    std::fill (info + 22, info + 26, 0);
    const auto streamedFlac = file ("streamed.flac");
    streamedFlac.replaceWithData (flacBytes.getData(), flacBytes.getSize());

    for (const auto& input : { withDataSize ("sox.wav", 0x7ffff000u),
                               withDataSize ("ones.wav", 0xffffffffu),
                               withDataSize ("zero.wav", 0u),
                               streamedFlac })
    {
        SCOPED_TRACE (input.getFileName());
        const auto output = file ("out.wav");
        const auto run = runTool ({ input.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_FALSE (run.output.contains ("warning")) << run.output;
        const auto audio = read (output);
        ASSERT_EQ (audio.getNumSamples(), inputFrames);
        EXPECT_EQ (testsignals::largestDifference (audio, expectedAudio), 0.0f);
        output.deleteFile();
    }
}

TEST_F (RenderDamagedInput, InputsOfEveryKindItTakesAreRenderedWholeAndOthersRefused)
{
    struct Case
    {
        const char* name;
        juce::StringArray make; // sox's options for the input
        juce::StringArray render;
        const char* refusal; // null: rendered whole
    };
    const Case cases[] = {
        { "unsigned8.wav", { "-r", "48000", "-c", "1", "-b", "8", "-e", "unsigned" }, {}, nullptr },
        { "int32.aiff", { "-r", "48000", "-c", "2", "-b", "32" }, {}, nullptr },
        { "rate384k.wav", { "-r", "384000", "-c", "2", "-b", "24" }, { "--set", "os=8x" }, nullptr },
        { "rate768k.flac",
          { "-r", "768000", "-c", "1", "-b", "24" },
          { "--set", "os=8x" },
          "cannot write FLAC at 768000 Hz" },
        { "rate768k.wav", { "-r", "768000", "-c", "1", "-b", "24" }, { "--set", "os=8x" }, nullptr },
        { "three.wav", { "-r", "48000", "-c", "3", "-b", "16" }, {}, "unsupported channel count 3" },
        { "int32.aiff", { "-r", "48000", "-c", "2", "-b", "32" }, { "--bits", "32" }, "AIFF cannot hold 32-bit" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = file (c.name);
        juce::StringArray make{ "sox", "-n" };
        make.addArray (c.make);
        make.addArray ({ input.getFullPathName(), "synth", "0.1", "sine", "1000", "gain", "-6" });
        ASSERT_EQ (runProgram (make).exitCode, 0);
        const auto output = file ("out" + input.getFileExtension());

        auto arguments = c.render;
        arguments.addArray ({ input.getFullPathName(), output.getFullPathName() });
        const auto run = runTool (arguments);
        if (c.refusal != nullptr)
        {
            EXPECT_EQ (run.exitCode, 1);
            EXPECT_TRUE (run.output.contains (c.refusal) && run.output.contains (c.name)) << run.output;
            expectNothingWritten (output);
            continue;
        }
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto frames = [&] (const juce::File& f) {
            return runProgram ({ "soxi", "-s", f.getFullPathName() }, juce::ChildProcess::wantStdOut).output.trim();
        };
        EXPECT_EQ (frames (output), frames (input));
        const auto level = runProgram ({ "sox", output.getFullPathName(), "-n", "stat" }).output;
        EXPECT_NEAR (level.fromFirstOccurrenceOf ("Maximum amplitude:", false, false).getDoubleValue(), 0.5, 0.01)
            << level;
        output.deleteFile();
    }
}

// A FLAC may start with an ID3 tag, which libFLAC steps over: the same audio as without it.
TEST_F (RenderDamagedInput, AFlacBehindAnId3TagIsReadAsWithout)
{
    const auto plain = makeInput ("plain.flac", { "-b", "16" });
    juce::MemoryOutputStream tagged;
    const char emptyTag[] = { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    tagged.write (emptyTag, sizeof (emptyTag));
    juce::MemoryBlock audio;
    ASSERT_TRUE (plain.loadFileAsData (audio));
    tagged.write (audio.getData(), audio.getSize());
    const auto withTag = file ("tagged.flac");
    ASSERT_TRUE (withTag.replaceWithData (tagged.getData(), tagged.getDataSize()));

    for (const auto& input : { plain, withTag })
    {
        const auto run = runTool (
            { input.getFullPathName(), file (input.getFileNameWithoutExtension() + ".wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }
    const auto fromPlain = read (file ("plain.wav"));
    EXPECT_EQ (fromPlain.getNumSamples(), inputFrames);
    EXPECT_EQ (testsignals::largestDifference (read (file ("tagged.wav")), fromPlain), 0.0f);
}
