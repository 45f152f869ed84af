#include "FilmStripComponent.h"

namespace FilmStrip
{
float proportionOf (double value, juce::Range<double> range)
{
    return (float) ((value - range.getStart()) / range.getLength());
}

int frameIndexFor (float proportion, int numFrames)
{
    const auto scaled = (float) (numFrames - 1) * proportion;
    return juce::jlimit (0, juce::jmax (0, numFrames - 1), juce::roundToInt (scaled));
}

void drawFrame (
    juce::Graphics& g, const juce::Image& filmStrip, int numFrames, float proportion, juce::Rectangle<int> destination)
{
    if (numFrames <= 0 || !filmStrip.isValid())
        return;

    // Rows left over below the last whole frame are never shown.
    const auto frameHeight = filmStrip.getHeight() / numFrames;

    if (frameHeight == 0)
        return;

    const auto frame = frameIndexFor (proportion, numFrames);
    g.drawImage (filmStrip,
                 destination.getX(),
                 destination.getY(),
                 destination.getWidth(),
                 destination.getHeight(),
                 0,
                 frame * frameHeight,
                 filmStrip.getWidth(),
                 frameHeight);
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
    FilmStrip::drawFrame (
        g, filmStrip, numFrames, FilmStrip::proportionOf (slider.getValue(), slider.getRange()), destination);
}

FilmStripDisplay::FilmStripDisplay (juce::Image strip, int frameCount)
    : filmStrip (std::move (strip))
    , numFrames (frameCount)
{
    value.addListener (this);
}

FilmStripDisplay::~FilmStripDisplay()
{
    value.removeListener (this);
}

void FilmStripDisplay::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    const auto proportion = range.convertTo0to1 ((float) value.getValue());
    FilmStrip::drawFrame (g, filmStrip, numFrames, proportion, getLocalBounds());
}

void FilmStripDisplay::valueChanged (juce::Value&)
{
    repaint();
}
