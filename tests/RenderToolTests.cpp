// End-to-end: runs the built sombrix2-render binary as a user would.
#include "DesignedResponse.h"
#include "HostileBlobs.h"
#include "OutputChecks.h"
#include "PluginProcessor.h"
#include "RenderToolSupport.h"
#include "Response.h"
#include "TestSignals.h"
#include "dsp/BiquadDesign.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace rendertool;

// Renders noise at 4x with a few settings in 300-sample blocks, then checks the report, that the
// output keeps the input's rate, channels, 24-bit integer depth and length, and that no .tmp file
// is left.
TEST_F (RenderTool, RendersAStereoWavAtTheInputRateAndDepthAndReports)
{
    // writeAudio writes 24-bit files, which is why 24 bits is the depth expected back.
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
    // The latency the tool reports for these settings, which include 4x oversampling.
    EXPECT_TRUE (run.output.contains ("latency: 4 samples")) << run.output;
    EXPECT_TRUE (run.output.contains ("in:  peak")) << run.output;

    auto reader = open (file ("out.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    // Without --compensate-latency the length still equals the input's 24000 frames.
    EXPECT_EQ (reader->lengthInSamples, 24000);
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty());
}

TEST_F (RenderTool, CompensatedLatencyLinesTheOutputUpWithTheInput)
{
    juce::AudioBuffer<float> impulse (1, 8000);
    impulse.clear();
    impulse.setSample (0, 3000, 0.5f);
    const auto input = writeAudio ("impulse.aiff", impulse, 44100.0);

    // Finds the sample of largest magnitude; the strict comparison keeps the first of equal peaks.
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
    // So the uncompensated peak lands at 3003 or 3004.
    EXPECT_EQ (peakPosition (false) - compensated, 3);
}

// A change of factor changes the latency: compensated, every sample stays where the factor in
// force puts it, before the change and after, as in a file rendered at that factor throughout;
// only the processor's own cross-fade between the two differs.
TEST_F (RenderTool, CompensatedLatencyHoldsThroughChangesOfFactor)
{
    constexpr double rate = 48000.0;
    // Impulses at 500, 1497, … below 48000: 48 of them, far enough apart that their rings never
    // overlap.
    constexpr int spacing = 997, length = 48000;
    juce::AudioBuffer<float> impulses (1, length);
    impulses.clear();
    for (int i = 500; i < length; i += spacing)
        impulses.setSample (0, i, 0.5f);
    const auto input = writeAudio ("impulses.wav", impulses, rate);

    const auto render = [&] (const juce::StringArray& settings)
    {
        // Always compensated and in float, so the comparison is not blurred by a word-length cut.
        juce::StringArray arguments{ "--compensate-latency", "--bits", "float" };
        arguments.addArray (settings);
        arguments.addArray ({ input.getFullPathName(), file ("out.wav").getFullPathName() });
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return read (file ("out.wav"));
    };
    // One reference render per fixed factor, keyed by the factor's name.
    std::map<juce::String, juce::AudioBuffer<float>> throughout;
    for (const auto* factor : { "off", "2x", "4x", "8x" })
        throughout[factor] = render ({ "--set", juce::String ("os=") + factor });

    struct Change
    {
        double seconds;
        const char* factor;
    };
    // Each timeline's first entry is the starting setting, given with --set; the later ones become
    // --at changes at their times in seconds.
    const std::vector<std::vector<Change>> timelines = {
        { { 0.0, "8x" }, { 0.2, "off" } },
        { { 0.0, "off" }, { 0.2, "8x" } },
        { { 0.0, "2x" }, { 0.1, "4x" }, { 0.3, "8x" }, { 0.5, "off" }, { 0.7, "2x" } },
    };
    // The processor's fade, and the impulse response's ring either side of it.
    const auto fade = (int) (dsp::SignalChain::fadeSeconds * rate);
    constexpr int ring = 64;
    for (const auto& timeline : timelines)
    {
        juce::StringArray settings{ "--set", juce::String ("os=") + timeline.front().factor };
        for (size_t i = 1; i < timeline.size(); ++i)
            settings.addArray (
                { "--at", juce::String (timeline[i].seconds), juce::String ("os=") + timeline[i].factor });
        SCOPED_TRACE (settings.joinIntoString (" "));
        const auto output = render (settings);
        ASSERT_EQ (output.getNumSamples(), length);

        int compared = 0;
        for (int impulse = 500; impulse < length; impulse += spacing)
        {
            const Change* inForce = &timeline.front();
            bool nearAChange = false;
            for (const auto& change : timeline)
            {
                // The change's time in samples: 0.2 s gives 9600.
                const auto at = (int) std::lround (change.seconds * rate);
                nearAChange = nearAChange ||
                              (change.seconds > 0.0 && impulse + ring > at - ring && impulse - ring < at + fade + ring);
                // Times rise through each timeline, so the last change at or before the impulse is
                // the one in force.
                if (impulse >= at)
                    inForce = &change;
            }
            if (nearAChange)
                continue;
            const auto& expected = throughout[inForce->factor];
            float largest = 0.0f;
            // Compares 128 samples around the impulse with the fixed-factor render.
            for (int i = impulse - ring; i < impulse + ring; ++i)
                largest = std::max (largest, std::abs (output.getSample (0, i) - expected.getSample (0, i)));
            EXPECT_LT (largest, 1e-4f) << "the impulse at " << impulse << ", " << inForce->factor;
            ++compared;
        }
        // At least 30 impulses must stay clear of changes, so the skipping cannot hollow out the
        // test.
        EXPECT_GT (compared, 30);
    }
}

TEST_F (RenderTool, RestoresAPresetBeforeApplyingSettings)
{
    // A preset blob with the input gain at -12 dB, the rest at defaults (bands at 0 dB).
    juce::ValueTree state ("Sombrix2");
    // The blob carries only knob13; the parameters it leaves out keep their defaults.
    state.appendChild (juce::ValueTree ("PARAM", { { "id", "knob13" }, { "value", -12.0 } }), nullptr);
    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream stream (blob, false);
        state.writeToStream (stream);
    }
    // The preset file holds the ValueTree's binary stream just as written.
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
    // The input sine's rms is 0.5/√2. Measuring over the second half (samples 24000 to 48000)
    // leaves out the start; the preset's -12 dB plus the set -6 dB should give -18 dB.
    const auto gainDb =
        juce::Decibels::gainToDecibels (testsignals::rms (output, 0, 24000, 24000) / (0.5 / std::sqrt (2.0)));
    EXPECT_NEAR (gainDb, -18.0, 0.05);
}

TEST_F (RenderTool, ListsEveryParameterWithItsCurrentValue)
{
    // With no input, --list-params prints the parameters after applying --set, so knob1 shows 120.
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
    // A .wav name with text inside, so the extension alone cannot get it read.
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
        { "change before the start", { "--at", "-1", "knob14=3", stereo.getFullPathName(), out }, "--at takes" },
        { "change without a setting", { "--at", "1", stereo.getFullPathName(), out }, "--at takes" },
        { "change of an unknown parameter",
          { "--at", "0.01", "knob77=3", stereo.getFullPathName(), out },
          "unknown parameter ID 'knob77'" },
        { "change with a response",
          { "--at", "0.5", "knob14=3", "--response", file ("r.csv").getFullPathName() },
          "--at goes with INPUT and OUTPUT" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runTool (c.arguments);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains ("sombrix2-render: ") && run.output.contains (c.message)) << run.output;
        // Every case uses the same output path, and it must be absent after each one.
        EXPECT_FALSE (file ("out.wav").exists());
    }
}

TEST_F (RenderTool, ChangesTakeEffectAtTheirSampleAsAutomationWould)
{
    // At the defaults every band is at 0 dB and the chain passes the input within rounding, so
    // the first sample the change touches shows exactly.
    const auto input = testsignals::sine (2, 48000, 1000.0, 48000.0, 0.5f);
    const auto inputFile = writeAudio ("in.wav", input, 48000.0);
    // 24000 is not a multiple of 700 (34 blocks end at 23800), so the change at 0.5 s falls inside
    // the 35th block.
    const auto run = runTool ({ "--bits",
                                "float",
                                "--block",
                                "700", // the change falls inside a block
                                "--at",
                                "0.5",
                                "knob14=-12",
                                inputFile.getFullPathName(),
                                file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The comparison is with the input as read back from its 24-bit file, not with the float
    // buffer that was written.
    const auto written = read (inputFile);
    const auto output = read (file ("out.wav"));
    ASSERT_EQ (output.getNumSamples(), 48000);
    for (int i = 0; i < 24000; ++i)
        ASSERT_NEAR (output.getSample (0, i), written.getSample (0, i), 1e-9f) << i;
    int quieter = 0;
    // Up to 10 of the 100 samples after the change may fail to be quieter.
    for (int i = 24000; i < 24100; ++i)
        quieter += std::abs (output.getSample (0, i)) < std::abs (written.getSample (0, i)) ? 1 : 0;
    EXPECT_GT (quieter, 90);
    // 20 ms later the output gain is there.
    EXPECT_NEAR (testsignals::rms (output, 0, 25000, 20000) / testsignals::rms (written, 0, 25000, 20000),
                 juce::Decibels::decibelsToGain (-12.0),
                 1e-4);
}

// Preset files come from anyone: crafted ones that would crash a trusting reader, or have it
// reserve gigabytes, get the one-line error, within the memory an ordinary render takes.
TEST_F (RenderTool, CraftedPresetsAreReadWithinBounds)
{
    // 4800 frames keep the render short, so the peak memory mostly reflects reading the preset.
    const auto input = writeAudio ("in.wav", testsignals::noise (2, 4800), 48000.0);
    const auto out = file ("out.wav");
    const auto render = [&] (const juce::File& preset)
    {
        return runToolMeasuringMemory (
            { "--preset", preset.getFullPathName(), input.getFullPathName(), out.getFullPathName() });
    };

    RodarororAudioProcessor author;
    juce::MemoryBlock ordinary;
    // A default processor's own state gives the baseline preset, so the baseline does the same
    // work apart from what the crafted file adds.
    author.getStateInformation (ordinary);
    ASSERT_TRUE (file ("ordinary.rcp").replaceWithData (ordinary.getData(), ordinary.getSize()));
    const auto baseline = render (file ("ordinary.rcp"));
    ASSERT_EQ (baseline.exitCode, 0) << baseline.errors;
    out.deleteFile();

    for (const auto& [name, blob] : hostileblobs::all())
    {
        SCOPED_TRACE (name);
        const auto preset = file ("crafted.rcp");
        ASSERT_TRUE (preset.replaceWithData (blob.getData(), blob.getSize()));

        const auto run = render (preset);

        // The baseline's peak plus 32 MiB plus 16 bytes for every byte of the blob, in kilobytes:
        // a 1 MiB blob allows 16 MiB more.
        const auto allowedKilobytes = baseline.peakKilobytes + 32 * 1024 + 16 * (long) blob.getSize() / 1024;
        EXPECT_LE (run.peakKilobytes, allowedKilobytes);
        // A crafted preset may be accepted; then the output must contain no bad sample, shown by
        // firstBadSample returning an empty string.
        if (run.exitCode == 0)
        {
            EXPECT_EQ (outputchecks::firstBadSample (read (out)), juce::String());
        }
        else
        {
            EXPECT_EQ (run.exitCode, 1);
            EXPECT_TRUE (run.errors.startsWith ("sombrix2-render: not a valid preset")) << run.errors;
            // The message must be one line, with nothing after its first newline.
            EXPECT_EQ (run.errors.trim().indexOfChar ('\n'), -1) << run.errors;
            EXPECT_FALSE (out.exists());
        }
        out.deleteFile();
    }
}

namespace
{
// The header is checked first; each row is then split at its first comma into a frequency and a
// gain in dB.
std::vector<response::Point> readCsv (const juce::File& csv)
{
    juce::StringArray lines;
    lines.addLines (csv.loadFileAsString().trim());
    EXPECT_EQ (lines[0], "frequency_hz,gain_db");
    std::vector<response::Point> points;
    for (int i = 1; i < lines.size(); ++i)
        points.push_back ({ lines[i].upToFirstOccurrenceOf (",", false, false).getDoubleValue(),
                            lines[i].fromFirstOccurrenceOf (",", false, false).getDoubleValue() });
    return points;
}
} // namespace

// Only the mid band is left on, at 500 Hz with knob10 at 1.2 and +6 dB; the test expects the
// response at 48 kHz, the rate assumed when --rate is absent.
TEST_F (RenderTool, ResponseOfOneBandIsItsDesignedCurve)
{
    const auto csv = file ("mid.csv");
    const auto run = runTool ({ "--set",
                                "lswitcH power=off",
                                "--set",
                                "hswitcH power=off",
                                "--set",
                                "aswitcH power=off",
                                "--set",
                                "knob2=500",
                                "--set",
                                "knob10=1.2",
                                "--set",
                                "knob6=6",
                                "--response",
                                csv.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto points = readCsv (csv);
    // At least 256 points, running from 20 Hz to 20 kHz.
    ASSERT_GE (points.size(), 256u);
    EXPECT_NEAR (points.front().frequency, 20.0, 1e-6);
    EXPECT_NEAR (points.back().frequency, 20000.0, 1e-6);
    const auto design = dsp::designPeak (500.0f, 1.2f, juce::Decibels::decibelsToGain (6.0f), 48000.0f);
    for (const auto& point : points)
        ASSERT_NEAR (point.gainDb, designedGainDb (design, point.frequency, 48000.0), 0.1) << point.frequency << " Hz";
}

TEST_F (RenderTool, ResponseShowsTheLowCutThreeDecibelsDownAtItsCorner)
{
    for (const auto* factor : { "off", "2x" })
    {
        SCOPED_TRACE (factor);
        const auto csv = file ("cut.csv");
        const auto run = runTool ({ "--set",
                                    "lcutswitcH power=on",
                                    "--set",
                                    "knob12=60",
                                    "--set",
                                    juce::String ("os=") + factor,
                                    "--rate",
                                    "32000",
                                    "--response",
                                    csv.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto points = readCsv (csv);
        // Below Nyquist at a rate too low for 20 kHz.
        EXPECT_LT (points.back().frequency, 16000.0);
        EXPECT_GT (points.back().frequency, 15000.0);
        const auto above =
            std::find_if (points.begin(), points.end(), [] (const auto& p) { return p.frequency >= 60.0; });
        // There has to be a point below 60 Hz to interpolate from.
        ASSERT_NE (above, points.begin());
        const auto below = std::prev (above);
        // t is 60 Hz's fraction of the way between the two neighbouring points on a log-frequency
        // scale; the interpolated gain must be half power, -3.01 dB.
        const auto t = std::log (60.0 / below->frequency) / std::log (above->frequency / below->frequency);
        EXPECT_NEAR (below->gainDb + t * (above->gainDb - below->gainDb), -3.01, 0.1);
    }
}

TEST_F (RenderTool, ResponseIsTheDesignedLowEndAtEveryRateAndFactor)
{
    // The lowest, most resonant low end the controls allow, beside the same chain with every
    // stage off: the difference is the equaliser's own curve, whatever the oversampler adds.
    const juce::StringArray othersOff{ "--set", "mswitcH power=off", "--set", "hswitcH power=off",
                                       "--set", "aswitcH power=off" };
    const juce::StringArray lowEnd{
        "--set",  "lcutswitcH power=on", "--set", "knob12=30", "--set", "knob1=50", "--set", "knob5=10", "--set",
        "knob9=2"
    };
    const juce::StringArray nothing{ "--set", "lswitcH power=off" };
    // Six rates by four factors: 24 combinations, each rendered twice.
    for (const auto rate : { 44100, 48000, 88200, 96000, 176400, 192000 })
        for (const auto factor : { 1, 2, 4, 8 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz x " + juce::String (factor));
            const auto respond = [&] (const juce::StringArray& settings)
            {
                const auto csv = file ("low.csv");
                auto arguments = othersOff;
                arguments.addArray (settings);
                arguments.addArray ({ "--set",
                                      factor == 1 ? juce::String ("os=off") : "os=" + juce::String (factor) + "x",
                                      "--rate",
                                      juce::String (rate),
                                      "--response",
                                      csv.getFullPathName() });
                const auto run = runTool (arguments);
                EXPECT_EQ (run.exitCode, 0) << run.output;
                return readCsv (csv);
            };
            const auto equalised = respond (lowEnd);
            const auto flat = respond (nothing);
            ASSERT_EQ (equalised.size(), flat.size());

            // The equaliser runs at the oversampled rate, e.g. 44100 × 8 = 352800 Hz.
            const auto internalRate = (double) rate * factor;
            const auto lowCut = dsp::designLowCut (30.0, internalRate);
            const auto low = dsp::designPeak (50.0, 2.0, juce::Decibels::decibelsToGain (10.0), internalRate);
            // Only points up to 0.4 × rate are compared, e.g. 17640 Hz at 44100.
            for (size_t i = 0; i < equalised.size() && equalised[i].frequency <= 0.4 * rate; ++i)
            {
                const auto frequency = equalised[i].frequency;
                // Subtracting the all-off response takes away what the oversampler adds; the gains
                // of the two designed stages add in dB.
                ASSERT_NEAR (equalised[i].gainDb - flat[i].gainDb,
                             designedGainDb (lowCut, frequency, internalRate) +
                                 designedGainDb (low, frequency, internalRate),
                             0.05)
                    << frequency << " Hz";
            }
        }
}

TEST_F (RenderTool, ResponsePlotIsAPictureOfTheAskedSize)
{
    // With no --size the plot is 1000×500; with "640x320", 640×320.
    for (const auto& [size, width, height] :
         { std::tuple{ juce::String(), 1000, 500 }, std::tuple{ juce::String ("640x320"), 640, 320 } })
    {
        const auto png = file ("curve.png");
        juce::StringArray arguments{ "--set", "knob5=8", "--response", png.getFullPathName() };
        if (size.isNotEmpty())
            arguments.addArray ({ "--size", size });
        const auto run = runTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto image = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), width);
        EXPECT_EQ (image.getHeight(), height);

        // The warm curve runs across the plot: nearly every column of its middle has an amber pixel.
        const auto isAmber = [] (juce::Colour c)
        { return c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 200 && c.getBlue() < 100; };
        int columnsWithCurve = 0, columns = 0;
        // The middle three fifths: at width 1000, x runs from 200 to 799, 600 columns, of which
        // more than 540 must show the curve.
        for (int x = width / 5; x < width * 4 / 5; ++x, ++columns)
            for (int y = 0; y < height; ++y)
                if (isAmber (image.getPixelAt (x, y)))
                {
                    ++columnsWithCurve;
                    break;
                }
        EXPECT_GT (columnsWithCurve, columns * 9 / 10);
    }
}

TEST_F (RenderTool, ResponseRefusesWhatItCannotDoAndLeavesNothingBehind)
{
    const auto stereo = writeAudio ("in.wav", testsignals::noise (2, 1000), 48000.0);
    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        const char* message;
        juce::File target;
    };
    // Each case names the one file that must not appear after the refusal.
    const Case cases[] = {
        { "another extension",
          { "--response", file ("curve.txt").getFullPathName() },
          "a .csv or a .png",
          file ("curve.txt") },
        { "a folder that is not there",
          { "--response", file ("absent/curve.csv").getFullPathName() },
          "cannot write response",
          file ("absent/curve.csv") },
        { "with INPUT and OUTPUT",
          { "--response",
            file ("curve.csv").getFullPathName(),
            stereo.getFullPathName(),
            file ("out.wav").getFullPathName() },
          "--response takes no INPUT or OUTPUT",
          file ("curve.csv") },
        { "a rate without it",
          { "--rate", "44100", stereo.getFullPathName(), file ("out.wav").getFullPathName() },
          "--rate goes with --response",
          file ("out.wav") },
        { "a bad size",
          { "--size", "10x10", "--response", file ("curve.png").getFullPathName() },
          "--size takes",
          file ("curve.png") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runTool (c.arguments);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains ("sombrix2-render: ") && run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (c.target.exists());
        // The search is recursive, so a .tmp file in a subfolder counts as well.
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, true, "*.tmp").isEmpty());
    }
}
