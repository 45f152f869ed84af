/*
 * Measures the processor's magnitude response by feeding it a small impulse and evaluating the
 * output's Fourier transform at log-spaced frequencies, then saves the result as CSV text or a
 * drawn PNG. measure sets the processor up for mono in and out, flushes its start-up fade with
 * silence, renders the impulse in place in 512-sample blocks and turns each frequency into a Point
 * in dB. toCsv and plot each turn that list of Points into one form. write picks between them by
 * the target's extension and moves the result into place through a temporary file.
 */
#include "Response.h"

#include "RetroButtons.h"

#include <complex>

namespace response
{
namespace
{
    // Small enough that the drive's curve is a straight line around it, large enough to stay far
    // above single precision's rounding after +/-10 dB bands.
    constexpr float impulseHeight = 1.0e-3f;

    // Long enough for the slowest band (a low shelf-like peak at 50 Hz, Q 0.2) to die away.
    constexpr double impulseResponseSeconds = 2.0;

    // Geometric spacing from 20 Hz up to the lower of 20 kHz and 0.49 of the sample rate, so each
    // point is a fixed ratio above the last; at 48 kHz the top is 20 kHz, at 32 kHz it is 15.68
    // kHz.
    std::vector<double> logSpacedFrequencies (double sampleRate)
    {
        const auto lowest = 20.0;
        const auto highest = std::min (20000.0, 0.49 * sampleRate);
        std::vector<double> frequencies;
        for (int i = 0; i < numPoints; ++i)
            frequencies.push_back (lowest * std::pow (highest / lowest, i / (double) (numPoints - 1)));
        return frequencies;
    }

    // Each block is a view onto the buffer's own samples at an offset, so the processor overwrites
    // the buffer in place; only channel 0 is used, and the last block takes the remainder, e.g.
    // 1000 samples go as 512 then 488.
    void processInBlocks (RodarororAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (
                buffer.getArrayOfWritePointers(), 1, start, std::min (blockSize, buffer.getNumSamples() - start));
            processor.processBlock (block, midi);
        }
    }

    // One bin of a discrete Fourier transform, evaluated at any frequency: the sum of h[n] times
    // e^(-jwn). Dividing by the impulse height gives the gain relative to the input, so an
    // untouched impulse reads 0 dB, and a sum of zero reads -200 dB rather than minus infinity.
    double gainDbAt (const float* impulseResponse, int length, double frequency, double sampleRate)
    {
        // exp (-j w n), advanced by one complex product per sample.
        const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
        std::complex<double> rotation (1.0, 0.0), sum;
        for (int n = 0; n < length; ++n)
        {
            sum += (double) impulseResponse[n] * rotation;
            rotation *= step;
        }
        return juce::Decibels::gainToDecibels (std::abs (sum) / impulseHeight, -200.0);
    }

    // From 1000 Hz up the value is shown in kilohertz with a "k", e.g. 2000 becomes "2k"; below
    // that, in hertz.
    juce::String frequencyLabel (double frequency)
    {
        return frequency >= 1000.0 ? juce::String (frequency / 1000.0) + "k" : juce::String (frequency);
    }
} // namespace

std::vector<Point> measure (RodarororAudioProcessor& processor, double sampleRate)
{
    constexpr int blockSize = 512;
    const auto mono = juce::AudioChannelSet::mono();
    // Mono in and out, matching the single channel that processInBlocks hands over.
    processor.setBusesLayout ({ { mono }, { mono } });
    processor.prepareToPlay (sampleRate, blockSize);

    // The first blocks of a new instance fade in from silence.
    juce::AudioBuffer<float> silence (1, (int) std::ceil (0.1 * sampleRate));
    silence.clear();
    processInBlocks (processor, silence, blockSize);

    // The whole response from the impulse on: the oversamplers' filters already answer within
    // the samples of their reported latency, and a delay does not change the magnitude.
    const auto length = (int) std::ceil (impulseResponseSeconds * sampleRate) + processor.getLatencySamples();
    juce::AudioBuffer<float> impulse (1, length);
    impulse.clear();
    // Only the first sample is nonzero; everything after it is the processor's answer.
    impulse.setSample (0, 0, impulseHeight);
    processInBlocks (processor, impulse, blockSize);

    std::vector<Point> points;
    for (const auto frequency : logSpacedFrequencies (sampleRate))
        points.push_back ({ frequency, gainDbAt (impulse.getReadPointer (0), length, frequency, sampleRate) });
    return points;
}

juce::String toCsv (const std::vector<Point>& points)
{
    // One row per point after the header: frequency to two decimals, gain to three.
    juce::String csv ("frequency_hz,gain_db\n");
    for (const auto& point : points)
        csv << juce::String (point.frequency, 2) << "," << juce::String (point.gainDb, 3) << "\n";
    return csv;
}

// Needs at least one point, in rising frequency, since the first and last set the log frequency
// axis. Sizes are laid out for a 500-pixel-high image and scaled by height / 500.
juce::Image plot (const std::vector<Point>& points, int width, int height, const juce::String& title)
{
    const juce::Colour ground (0xff1b1c1f), panel (0xff101113), octaveLine (0xff2a2b2e), decadeLine (0xff45474b),
        cream (0xffeadfc2), creamDim (0xffb3a88c), amber (0xffffa733), amberHot (0xffffe2a0);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const auto font = PresetLookAndFeel::getDisplayFont();
    const auto scale = (float) height / 500.0f;

    g.fillAll (ground);
    const auto area = juce::Rectangle<float> ((float) width, (float) height)
                          .withTrimmedLeft (72.0f * scale)
                          .withTrimmedRight (24.0f * scale)
                          .withTrimmedTop (48.0f * scale)
                          .withTrimmedBottom (56.0f * scale);
    g.setColour (panel);
    g.fillRoundedRectangle (area.expanded (6.0f * scale), 6.0f * scale);

    const auto lowest = points.front().frequency, highest = points.back().frequency;
    auto largestGain = 0.0;
    for (const auto& point : points)
        largestGain = std::max (largestGain, std::abs (point.gainDb));
    // The gain axis is symmetric about 0 dB: 12 dB unless a point lies beyond that, then the next
    // multiple of 6 at least 1 dB above the largest gain, e.g. 14.2 dB gives 6 x ceil(15.2 / 6) =
    // 18 dB. Being a multiple of the grid step keeps lines and labels landing on 0 and both edges.
    const auto rangeDb = largestGain <= 12.0 ? 12.0 : 6.0 * std::ceil ((largestGain + 1.0) / 6.0);
    const auto gridDb = rangeDb <= 12.0 ? 3.0 : 6.0;

    const auto xOf = [&] (double frequency)
    { return area.getX() + area.getWidth() * (float) (std::log (frequency / lowest) / std::log (highest / lowest)); };
    const auto yOf = [&] (double gainDb)
    { return area.getCentreY() - area.getHeight() * 0.5f * (float) (gainDb / rangeDb); };

    // Octaves of 1 kHz, faint; decades, stronger.
    g.setColour (octaveLine);
    // Starting at 1000 / 32 = 31.25 Hz and doubling marks 62.5, 125, ... 16000 Hz, each a whole
    // number of octaves from 1 kHz.
    for (auto frequency = 1000.0 / 32.0; frequency <= highest; frequency *= 2.0)
        if (frequency >= lowest)
            g.drawVerticalLine (juce::roundToInt (xOf (frequency)), area.getY(), area.getBottom());
    g.setColour (decadeLine);
    for (const auto frequency : { 100.0, 1000.0, 10000.0 })
        if (frequency >= lowest && frequency <= highest)
            g.drawVerticalLine (juce::roundToInt (xOf (frequency)), area.getY(), area.getBottom());
    for (auto gainDb = -rangeDb; gainDb <= rangeDb; gainDb += gridDb)
    {
        g.setColour (gainDb == 0.0 ? creamDim.withAlpha (0.6f) : octaveLine);
        g.drawHorizontalLine (juce::roundToInt (yOf (gainDb)), area.getX(), area.getRight());
    }

    g.setFont (font.withHeight (15.0f * scale));
    g.setColour (creamDim);
    for (const auto frequency : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
        if (frequency >= lowest && frequency <= highest * 1.001)
            g.drawText (frequencyLabel (frequency),
                        juce::Rectangle<float> (60.0f * scale, 20.0f * scale)
                            .withCentre ({ xOf (frequency), area.getBottom() + 18.0f * scale }),
                        juce::Justification::centred);
    for (auto gainDb = -rangeDb; gainDb <= rangeDb; gainDb += gridDb)
        g.drawText ((gainDb > 0.0 ? "+" : "") + juce::String ((int) gainDb),
                    juce::Rectangle<float> (
                        area.getX() - 56.0f * scale, yOf (gainDb) - 10.0f * scale, 44.0f * scale, 20.0f * scale),
                    juce::Justification::centredRight);

    g.setFont (font.withHeight (16.0f * scale));
    g.drawText ("Frequency (Hz)",
                juce::Rectangle<float> (area.getX(), (float) height - 26.0f * scale, area.getWidth(), 22.0f * scale),
                juce::Justification::centred);
    {
        // The rotation is undone when this scope ends, so the title and curve below are drawn
        // upright.
        juce::Graphics::ScopedSaveState rotated (g);
        const juce::Point<float> centre (16.0f * scale, area.getCentreY());
        // A quarter turn anticlockwise about a point near the left edge makes the label read
        // upward along the gain axis.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.drawText ("Gain (dB)",
                    juce::Rectangle<float> (area.getHeight(), 22.0f * scale).withCentre (centre),
                    juce::Justification::centred);
    }

    g.setColour (cream);
    g.setFont (font.withHeight (22.0f * scale));
    g.drawText (title,
                juce::Rectangle<float> (area.getX(), 10.0f * scale, area.getWidth(), 30.0f * scale),
                juce::Justification::centredLeft);

    juce::Path curve;
    curve.startNewSubPath (xOf (points.front().frequency), yOf (points.front().gainDb));
    for (const auto& point : points)
        curve.lineTo (xOf (point.frequency), yOf (point.gainDb));
    juce::Graphics::ScopedSaveState clipped (g);
    // Clipping to the panel cuts off any part of the curve, and its wide glow, that goes beyond
    // the axis range.
    g.reduceClipRegion (area.toNearestInt());
    // Three strokes of the same path, wide and faint, then the main line, then a thin bright core,
    // draw a glowing line.
    g.setColour (amber.withAlpha (0.25f));
    g.strokePath (curve,
                  juce::PathStrokeType (7.0f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (amber);
    g.strokePath (curve,
                  juce::PathStrokeType (2.5f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (amberHot.withAlpha (0.7f));
    g.strokePath (curve,
                  juce::PathStrokeType (0.8f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Result
write (const std::vector<Point>& points, const juce::File& target, int width, int height, const juce::String& title)
{
    const auto cannotWrite = juce::Result::fail ("cannot write response: " + target.getFullPathName());
    // A folder at the target, or a missing parent folder, is refused before anything is written.
    if (target.isDirectory() || !target.getParentDirectory().isDirectory())
        return cannotWrite;

    // Written beside the target and moved over it only once everything succeeded, so a failed
    // write leaves any existing file as it was.
    juce::TemporaryFile temporary (target);
    {
        // This scope closes the stream before the rename below.
        juce::FileOutputStream stream (temporary.getFile());
        if (!stream.openedOk())
            return cannotWrite;
        // A ".png" target gets the plot; any other extension gets the CSV, as 8-bit text with no
        // byte-order mark and "\n" line endings.
        const auto written =
            target.hasFileExtension ("png")
                ? juce::PNGImageFormat().writeImageToStream (plot (points, width, height, title), stream)
                : stream.writeText (toCsv (points), false, false, "\n");
        // Flushing first lets a failure to write buffered bytes show up in the status check.
        stream.flush();
        if (!written || stream.getStatus().failed())
            return cannotWrite;
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return cannotWrite;
    return juce::Result::ok();
}
} // namespace response
