#pragma once

#include "PluginProcessor.h"

#include <vector>

// The magnitude response of the processor's current settings, measured through the processor
// itself, as a table or a picture: what `sombrix2-render --response` writes.
namespace response
{
struct Point
{
    double frequency; // Hz
    double gainDb;
};

// At least this many log-spaced frequencies from 20 Hz to 20 kHz (or just below Nyquist).
constexpr int numPoints = 512;

// The small-signal response at `sampleRate` and the processor's own oversampling: a quiet impulse
// sent once the 20 ms fade-in of a fresh preparation is over, its latency removed, its spectrum
// taken at each frequency. Prepares the processor for a mono stream.
std::vector<Point> measure (RodarororAudioProcessor& processor, double sampleRate);

// "frequency_hz,gain_db", then one line per point.
juce::String toCsv (const std::vector<Point>& points);

// Gain in dB against log frequency, decade and octave grid, labelled axes, in the faceplate's
// colours and display font; +/-12 dB unless the curve needs more.
juce::Image plot (const std::vector<Point>& points, int width, int height, const juce::String& title);

// Writes the table (a ".csv" target) or the picture (a ".png" target) through a temporary file
// renamed into place, so that a failure leaves nothing behind. Fails with a one-line message.
juce::Result
write (const std::vector<Point>& points, const juce::File& target, int width, int height, const juce::String& title);
} // namespace response
