// sombrix2-render's output formats and word lengths, checked with sox, an independent reader.
#include "RenderToolSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertool;

namespace
{
// The header facts soxi reports about one file; each test case's expectations are compared with
// these field by field.
struct FileInfo
{
    juce::String type, encoding;
    int bits = 0, channels = 0;
    double rate = 0.0;
};

// Runs soxi once per field, reading only its standard output and trimming the trailing newline, so
// each answer is a bare word or number. The braced return fills FileInfo in declaration order:
// type, encoding, bits, channels, rate. A file soxi cannot read yields empty strings and zeros,
// which every expectation then rejects.
FileInfo soxInfo (const juce::File& file)
{
    const auto ask = [&] (const char* flag) {
        return runProgram ({ "soxi", flag, file.getFullPathName() }, juce::ChildProcess::wantStdOut).output.trim();
    };
    return { ask ("-t"), ask ("-e"), ask ("-b").getIntValue(), ask ("-c").getIntValue(), ask ("-r").getDoubleValue() };
}

// Adds sox-made inputs and sox-based decoding to the tool fixture, so every file the tool reads or
// writes is also judged by a second reader.
class RenderFormats : public RenderTool
{
protected:
    // A signal sox makes ("synth ..." and any effects after it), in any format it writes.
    juce::File synthesise (const juce::String& name,
                           double rate,
                           int channels,
                           const juce::StringArray& formatOptions,
                           const juce::StringArray& synthesis)
    {
        const auto target = file (name);
        // "-n" gives sox no input file. Options placed before a file name describe that file, so
        // the rate, channels and formatOptions must come before the target, and the synthesis
        // effects after it.
        juce::StringArray command{ "sox", "-n", "-r", juce::String (rate), "-c", juce::String (channels) };
        command.addArray (formatOptions);
        command.add (target.getFullPathName());
        command.addArray (synthesis);
        const auto made = runProgram (command);
        // An EXPECT rather than an ASSERT, so a File can still be returned; on failure sox's
        // output is reported and the caller goes on with a missing file.
        EXPECT_EQ (made.exitCode, 0) << made.output;
        return target;
    }

    // A 440 Hz tone at -6 dBFS.
    juce::File makeTone (const juce::String& name, double rate, int channels, const juce::StringArray& formatOptions)
    {
        // Lasts 0.25 s, so at 44100 Hz the tone has 11025 frames.
        return synthesise (name, rate, channels, formatOptions, { "synth", "0.25", "sine", "440", "gain", "-6" });
    }

    // Any file sox reads, as float samples through a float WAV it writes.
    juce::AudioBuffer<float> decode (const juce::File& f)
    {
        // The input and the output of a case can share a stem (a.wav in, a.wav out), so the same
        // decoded name recurs; it is deleted after each read so it does not linger into the next
        // decode.
        const auto wav = file ("decoded-" + f.getFileNameWithoutExtension() + ".wav");
        // Every source format, FLAC included, reaches JUCE's reader in a single form: 32-bit float
        // WAV.
        const auto converted =
            runProgram ({ "sox", f.getFullPathName(), "-e", "floating-point", "-b", "32", wav.getFullPathName() });
        EXPECT_EQ (converted.exitCode, 0) << converted.output;
        auto audio = read (wav);
        wav.deleteFile();
        return audio;
    }
};

// The sox options for a 32-bit float file, used both to make float inputs and in the cases that
// expect float.
const juce::StringArray floatingPointFile{ "-e", "floating-point", "-b", "32" };
// The exact words soxi -e prints; they are compared verbatim.
constexpr auto signedInteger = "Signed Integer PCM";
constexpr auto floatingPoint = "Floating Point PCM";
} // namespace

// Each case renders one tone with flat settings and checks that the container, word length and
// encoding follow the render options where they are given and the input's otherwise, and that rate
// and channels carry over every time.
TEST_F (RenderFormats, WritesTheFormatDepthAndRateAskedForOrTheInputs)
{
    struct Case
    {
        const char* input;
        double rate;
        int channels;
        juce::StringArray makeOptions; // sox's, for the input
        juce::StringArray renderOptions;
        const char* output;
        // The word soxi -t prints, e.g. "aiff".
        const char* type;
        int bits;
        const char* encoding; // sox's word; FLAC's own for FLAC
    };
    // Case j shows the fallback: a float WAV asked for FLAC comes out as 24-bit FLAC, the deepest
    // FLAC holds.
    const Case cases[] = {
        { "a.wav", 44100, 2, { "-b", "24" }, {}, "a.wav", "wav", 24, signedInteger },
        { "b.wav", 48000, 1, { "-b", "16" }, {}, "b.wav", "wav", 16, signedInteger },
        { "c.wav", 96000, 2, floatingPointFile, {}, "c.wav", "wav", 32, floatingPoint },
        { "d.wav", 48000, 2, { "-b", "24" }, { "--bits", "32" }, "d.wav", "wav", 32, signedInteger },
        { "e.wav", 48000, 1, { "-b", "24" }, { "--bits", "float" }, "e.wav", "wav", 32, floatingPoint },
        { "f.aiff", 192000, 2, { "-b", "24" }, {}, "f.aiff", "aiff", 24, signedInteger },
        { "g.wav", 44100, 2, { "-b", "24" }, { "--format", "flac" }, "g.flac", "flac", 24, "FLAC" },
        { "h.flac", 44100, 1, { "-b", "16" }, {}, "h.flac", "flac", 16, "FLAC" },
        { "i.flac", 96000, 2, { "-b", "24" }, { "--format", "wav" }, "i.wav", "wav", 24, signedInteger },
        // FLAC holds no float: the nearest it holds.
        { "j.wav", 48000, 2, floatingPointFile, { "--format", "flac" }, "j.flac", "flac", 24, "FLAC" },
        { "k.wav",
          44100,
          2,
          { "-b", "24" },
          { "--format", "aiff", "--bits", "16" },
          "k.aiff",
          "aiff",
          16,
          signedInteger },
    };
    // All cases share one output folder. An output keeps its input's stem and takes the chosen
    // format's extension, so g.wav rendered with --format flac becomes g.flac.
    const auto outputs = folder.getChildFile ("out");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        const auto input = makeTone (c.input, c.rate, c.channels, c.makeOptions);
        // Render options first, then INPUT and --output-dir, in the batch form the tool accepts.
        juce::StringArray arguments (c.renderOptions);
        arguments.addArray ({ input.getFullPathName(), "--output-dir", outputs.getFullPathName() });
        const auto run = runTool (arguments);
        // An ASSERT here ends the whole test, so a failing case also stops the cases after it.
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto output = outputs.getChildFile (c.output);
        ASSERT_TRUE (output.existsAsFile()) << run.output;
        const auto info = soxInfo (output);
        EXPECT_EQ (info.type, c.type);
        EXPECT_EQ (info.bits, c.bits);
        EXPECT_EQ (info.encoding, c.encoding);
        // The rates are compared exactly as doubles, which holds for whole rates such as 44100.
        EXPECT_EQ (info.rate, c.rate);
        EXPECT_EQ (info.channels, c.channels);

        // Flat settings: the tone comes out as it went in, from the first sample.
        const auto in = decode (input);
        const auto out = decode (output);
        // With flat settings and no compensation the output keeps the input's length exactly.
        ASSERT_EQ (out.getNumSamples(), in.getNumSamples());
        // One LSB of the output word, with the depth capped at 24: 16 bits give 2^-15, and 24, 32
        // and float all give 2^-23. The tolerance is twice that, but at least 2e-6, so for 16 bits
        // it is about 6.1e-5 and for the deeper words the 2e-6 floor applies.
        const auto lsb = (float) std::ldexp (1.0, 1 - juce::jmin (c.bits, 24));
        EXPECT_LE (testsignals::largestDifference (in, out), juce::jmax (2e-6f, 2.0f * lsb));
    }
}

// With the INPUT OUTPUT form and no --format, the container must follow the output's extension.
TEST_F (RenderFormats, TheSingleFileFormTakesItsFormatFromTheOutputsName)
{
    const auto input = makeTone ("in.wav", 48000, 2, { "-b", "24" });
    for (const auto* name : { "out.flac", "out.aif", "out.wav" })
    {
        SCOPED_TRACE (name);
        const auto run = runTool ({ input.getFullPathName(), file (name).getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto type = soxInfo (file (name)).type;
        // soxi reports "aiff" for a .aif name, so that name alone is matched by its shorter
        // suffix.
        EXPECT_TRUE (juce::String (name).endsWith (type) || (type == "aiff" && juce::String (name).endsWith ("aif")))
            << type;
    }
}

// Each refused option set must exit with 1 and print its message, and no output folder may appear,
// which shows the check comes before anything is created.
TEST_F (RenderFormats, ImpossibleDepthsAreRefusedBeforeAnythingIsWritten)
{
    const auto input = makeTone ("in.wav", 48000, 2, floatingPointFile);
    struct Case
    {
        juce::StringArray options;
        const char* message;
    };
    const Case cases[] = {
        { { "--format", "flac", "--bits", "float" }, "FLAC cannot hold 32-bit float samples" },
        { { "--format", "flac", "--bits", "32" }, "FLAC cannot hold 32-bit samples" },
        { { "--format", "aiff", "--bits", "float" }, "AIFF cannot hold 32-bit float samples" },
        { { "--bits", "20" }, "--bits takes 16, 24, 32 or float" },
        { { "--format", "mp3" }, "--format takes wav, aiff or flac" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // The options go first, then the input and --output-dir.
        auto arguments = c.options;
        arguments.addArray ({ input.getFullPathName(), "--output-dir", file ("out").getFullPathName() });
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // Because the folder is never created, every case reuses the same path and each is still
        // checked.
        EXPECT_FALSE (file ("out").exists());
    }

    // A FLAC input given --bits float without --format: that file alone fails, naming it.
    const auto flac = makeTone ("in.flac", 48000, 2, { "-b", "16" });
    const auto run = runTool ({ "--bits",
                                "float",
                                flac.getFullPathName(),
                                input.getFullPathName(),
                                "--output-dir",
                                file ("out").getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("FLAC cannot hold 32-bit float samples") && run.output.contains ("in.flac"))
        << run.output;
    EXPECT_TRUE (file ("out/in.wav").existsAsFile());
    EXPECT_FALSE (file ("out/in.flac").exists());
}

// The word length is cut with TPDF dither: the error is noise, independent of the music, instead
// of distortion that follows it. A 1 kHz tone at 48 kHz repeats every 48 samples, so rounding
// without dither leaves an error that repeats with it; folding the error onto one period shows
// how much of it does.
TEST_F (RenderFormats, ShorterWordsAreDitheredUnlessToldNot)
{
    // One second of a -84 dBFS 1 kHz tone, in float: its peak of about 6.3e-5 is only about 2 LSB
    // at 16 bits (2^-15 ≈ 3.05e-5), so rounding it without dither leaves an error shaped by the
    // tone.
    const auto input =
        synthesise ("quiet.wav", 48000, 1, floatingPointFile, { "synth", "1", "sine", "1000", "gain", "-84" });
    // Uses the INPUT OUTPUT form, so a .wav name gives a WAV, with the depth set by the options.
    const auto render = [&] (const juce::String& name, const juce::StringArray& options)
    {
        auto arguments = options;
        arguments.addArray ({ input.getFullPathName(), file (name).getFullPathName() });
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return read (file (name));
    };
    // The float render is the reference: the same processing with no word-length cut.
    const auto exact = render ("float.wav", { "--bits", "float" });

    struct Result
    {
        // errorRms holds the mean square until the very end of measure, and is only then turned
        // into an rms.
        double errorRms = 0.0, periodicShare = 0.0, largest = 0.0, mean = 0.0;
    };
    // All errors are measured in LSBs of the target word. Folding averages the error at each of
    // the 48 phases of the tone over its 1000 periods, so the part that repeats with the tone
    // survives while noise averages out. periodicShare is that averaged error's power over the
    // total error power.
    const auto measure = [&] (const juce::AudioBuffer<float>& rounded, double lsb)
    {
        constexpr int period = 48;
        std::vector<double> folded (period, 0.0);
        Result result;
        const auto n = exact.getNumSamples();
        for (int i = 0; i < n; ++i)
        {
            const auto error = ((double) rounded.getSample (0, i) - (double) exact.getSample (0, i)) / lsb;
            // n / period is integer division: 48000 / 48 = 1000 exactly, so each folded value is
            // the mean error at that phase.
            folded[(size_t) (i % period)] += error / (n / period);
            result.errorRms += error * error / n;
            result.mean += error / n;
            result.largest = std::max (result.largest, std::abs (error));
        }
        double periodicPower = 0.0;
        for (const auto value : folded)
            periodicPower += value * value / period;
        // This must run while errorRms still holds the mean square, before the square root on the
        // next line.
        result.periodicShare = periodicPower / result.errorRms;
        result.errorRms = std::sqrt (result.errorRms);
        return result;
    };

    // Full scale is 1.0, so one LSB is 2^-(bits-1): 2^-15 for 16 bits and 2^-23 for 24.
    const auto lsb16 = std::ldexp (1.0, -15), lsb24 = std::ldexp (1.0, -23);
    const auto dithered = measure (render ("16.wav", { "--bits", "16" }), lsb16);
    const auto plain = measure (render ("16-plain.wav", { "--bits", "16", "--no-dither" }), lsb16);
    // TPDF of one LSB either side plus rounding: 0.5 LSB rms, none of it repeating with the tone.
    EXPECT_NEAR (dithered.errorRms, 0.5, 0.03);
    // The 0.5 is the square root of 1/6 (the variance of a ±1 LSB triangular dither) plus 1/12
    // (rounding's), i.e. √0.25. A share under 1% means almost none of that power follows the tone.
    EXPECT_LT (dithered.periodicShare, 0.01);
    // The worst case is the dither's 1 LSB peak plus 0.5 LSB of rounding.
    EXPECT_LT (dithered.largest, 1.5);
    // A mean near zero shows the dither adds no offset.
    EXPECT_NEAR (dithered.mean, 0.0, 0.02);
    // Plain rounding: within half an LSB, and all of it distortion that repeats with the tone.
    EXPECT_LE (plain.largest, 0.5 + 1e-6);
    // Rounding a tone only about 2 LSB high depends almost entirely on the tone's phase, so over
    // 90% of the error power folds onto the period.
    EXPECT_GT (plain.periodicShare, 0.9);

    // At 24 bits the same, one LSB of 24 bits from the float render.
    const auto ditheredAt24 = measure (render ("24.wav", { "--bits", "24" }), lsb24);
    const auto plainAt24 = measure (render ("24-plain.wav", { "--bits", "24", "--no-dither" }), lsb24);
    // At 24 bits the tone spans about 530 LSB; only the size bounds are checked here, not the
    // periodic share.
    EXPECT_LT (ditheredAt24.largest, 1.5);
    EXPECT_NEAR (ditheredAt24.errorRms, 0.5, 0.03);
    EXPECT_LE (plainAt24.largest, 0.5 + 1e-6);
}

TEST_F (RenderFormats, SamplesBeyondFullScaleAreClippedAndCountedInIntegersAndKeptInFloat)
{
    // A full-scale 100 Hz stereo tone for 0.1 s: 4800 frames per channel.
    const auto input = synthesise ("hot.wav", 48000, 2, floatingPointFile, { "synth", "0.1", "sine", "100" });
    // +6 dB on a full-scale tone: about a third of the samples lie beyond full scale.
    const auto integer = runTool (
        { "--set", "knob14=6", "--bits", "24", input.getFullPathName(), file ("hot-24.wav").getFullPathName() });
    ASSERT_EQ (integer.exitCode, 0) << integer.output;
    EXPECT_TRUE (integer.output.contains ("samples beyond full scale were clipped in")) << integer.output;
    // The count is read as the leading number right after "warning: ", so the message has to put
    // the count immediately after that prefix.
    const auto clipped = integer.output.fromFirstOccurrenceOf ("warning: ", false, false).getLargeIntValue();
    // The 2 * 4800 counts samples in both channels, so the bounds are 2400 and 7200 of 9600.
    EXPECT_GT (clipped, 2 * 4800 / 4);
    EXPECT_LT (clipped, 2 * 4800 * 3 / 4);
    // getMagnitude takes the peak over every channel, so no clipped sample may exceed 1.0.
    EXPECT_LE (read (file ("hot-24.wav")).getMagnitude (0, 4800), 1.0f);

    const auto floating = runTool (
        { "--set", "knob14=6", "--bits", "float", input.getFullPathName(), file ("hot-float.wav").getFullPathName() });
    ASSERT_EQ (floating.exitCode, 0) << floating.output;
    EXPECT_FALSE (floating.output.contains ("clipped")) << floating.output;
    // In float the raised peaks survive, near 2.0 after +6 dB, hence above 1.9.
    EXPECT_GT (read (file ("hot-float.wav")).getMagnitude (0, 4800), 1.9f);
}

TEST_F (RenderFormats, PrintsItsVersion)
{
    const auto run = runTool ({ "--version" });
    EXPECT_EQ (run.exitCode, 0);
    // The expected version comes from JucePlugin_VersionString; the output is trimmed of its
    // newline.
    EXPECT_EQ (run.output.trim(), juce::String ("sombrix2-render ") + JucePlugin_VersionString);
}
