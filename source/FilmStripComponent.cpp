/*
 * Both the look-and-feel and the display turn a value into a proportion and hand it to
 * FilmStrip::drawFrame, so they pick frames with the same rounding. The look-and-feel ignores the
 * position and angles JUCE passes in and maps slider.getRange() linearly. The display maps its
 * Value through its own NormalisableRange, which applies that range's skew, and repaints whenever
 * the Value changes.
 */
#include "FilmStripComponent.h"

namespace FilmStrip
{
float proportionOf (double value, juce::Range<double> range)
{
    return (float) ((value - range.getStart()) / range.getLength());
}

int frameIndexFor (float proportion, int numFrames)
{
    // With 11 frames, a proportion of 0.53 scales to 5.3, which rounds to frame 5.
    const auto scaled = (float) (numFrames - 1) * proportion;
    // jmax keeps an empty strip from producing an upper bound of -1. In that case every proportion
    // gives frame 0.
    return juce::jlimit (0, juce::jmax (0, numFrames - 1), juce::roundToInt (scaled));
}

void drawFrame (juce::Graphics& g, const FramedPicture& filmStrip, float proportion, juce::Rectangle<int> destination)
{
    filmStrip.drawFrame (g, frameIndexFor (proportion, filmStrip.getNumFrames()), destination);
}
} // namespace FilmStrip

void FilmStripLookAndFeel::drawRotarySlider (
    juce::Graphics& g, int x, int y, int width, int height, float, float, float, juce::Slider& slider)
{
    drawFrameForSlider (g, { x, y, width, height }, slider);
}

void FilmStripLookAndFeel::drawLinearSlider (juce::Graphics& g,
                                             int x,
                                             int y,
                                             int width,
                                             int height,
                                             float,
                                             float,
                                             float,
                                             juce::Slider::SliderStyle,
                                             juce::Slider& slider)
{
    drawFrameForSlider (g, { x, y, width, height }, slider);
}

void FilmStripLookAndFeel::drawFrameForSlider (juce::Graphics& g,
                                               juce::Rectangle<int> destination,
                                               const juce::Slider& slider) const
{
    // The slider's value is mapped linearly, so any skew it has does not shift the frame.
    FilmStrip::drawFrame (g, filmStrip, FilmStrip::proportionOf (slider.getValue(), slider.getRange()), destination);
}

FilmStripDisplay::FilmStripDisplay (FramedPicture strip)
    : filmStrip (std::move (strip))
{
    // Paired with the removal in the destructor, so the Value never calls back into a deleted
    // display.
    value.addListener (this);
}

FilmStripDisplay::~FilmStripDisplay()
{
    value.removeListener (this);
}

void FilmStripDisplay::paint (juce::Graphics& g)
{
    // The frame is drawn fully opaque, whatever opacity the context had before.
    g.setOpacity (1.0f);
    const auto proportion = range.convertTo0to1 ((float) value.getValue());
    FilmStrip::drawFrame (g, filmStrip, proportion, getLocalBounds());
}

void FilmStripDisplay::valueChanged (juce::Value&)
{
    // The display repaints on every change of the watched Value, from whichever component changed
    // it.
    repaint();
}
