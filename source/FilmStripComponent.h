#pragma once

#include "artwork/FramedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A film strip is a picture of equal frames, one for each position along a control's travel.
// Every control drawn from a strip picks its frame with the same rule, so a given proportion
// always lands on the same frame whichever control shows it.
namespace FilmStrip
{
// Where a value lies between the ends of a range, linearly, with no skew and no clamping. The
// range's end is never below its start, so an inverted or empty range gives a NaN or infinite
// proportion, which the frame rule shows as the first frame.
float proportionOf (double value, juce::Range<double> range);

// The frame shown for a proportion of the travel: rounded to the nearest frame (ties to even),
// clamped to the strip; a NaN or infinite proportion gives frame 0.
int frameIndexFor (float proportion, int numFrames);

// Draws the frame for the proportion to fill the destination. Draws nothing without a picture.
void drawFrame (juce::Graphics& g, const FramedPicture& filmStrip, float proportion, juce::Rectangle<int> destination);
} // namespace FilmStrip

// Draws rotary and linear sliders as frames of a film strip. The frame follows the raw value
// linearly, whatever skew the slider has, so that the scale printed around the control can be
// laid out in plain parameter units.
class FilmStripLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& slider) override;

    void drawLinearSlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float minSliderPos,
                           float maxSliderPos,
                           juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;

    FramedPicture filmStrip;

private:
    void drawFrameForSlider (juce::Graphics& g, juce::Rectangle<int> destination, const juce::Slider& slider) const;
};

// A passive picture that shows the frame for a value somewhere else, typically another
// slider's value object, mapped through its own range.
class FilmStripDisplay : public juce::Component, public juce::Value::Listener
{
public:
    explicit FilmStripDisplay (FramedPicture strip);
    ~FilmStripDisplay() override;

    void paint (juce::Graphics& g) override;
    void valueChanged (juce::Value& changedValue) override;

    juce::Value value;
    juce::NormalisableRange<float> range;
    FramedPicture filmStrip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripDisplay)
};
