// The frame rule shared by every film-strip control, and which frame lands where when a knob, the
// low-cut selector or a passive display draws itself.
#include "FilmStripComponent.h"
#include "PictureTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using PictureTestHelpers::frameAt;
using PictureTestHelpers::makeColourCodedStrip;
using PictureTestHelpers::render;

namespace
{
// 129 frames give indices 0 to 128, so a proportion p picks round(p × 128): 0.5 gives 64.
constexpr int frames = 129;

// `what` labels the case in the failure message streamed after each expectation.
struct FrameCase
{
    const char* what;
    float proportion;
    int expectedFrame;
};

// Ties go to the even frame: 2.5/128 scales back to 2.5 and picks 2, while 3.5 picks 4.
// Out-of-range proportions clamp to the ends, but NaN and both infinities fall to frame 0, not to
// 128.
TEST (FilmStripFrameSelection, TurnsProportionsIntoFramesWithTiesToEvenAndClamping)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    const FrameCase cases[] = {
        { "start", 0.0f, 0 },
        { "end", 1.0f, 128 },
        { "middle", 0.5f, 64 },
        { "half-way between 2 and 3 picks the even frame", 2.5f / 128.0f, 2 },
        { "half-way between 3 and 4 picks the even frame", 3.5f / 128.0f, 4 },
        { "just past half-way rounds up", 2.51f / 128.0f, 3 },
        { "below the range", -0.3f, 0 },
        { "above the range", 1.7f, 128 },
        { "NaN", nan, 0 },
        { "positive infinity", infinity, 0 },
        { "negative infinity", -infinity, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FilmStrip::frameIndexFor (c.proportion, frames), c.expectedFrame) << c.what;
}

struct SliderCase
{
    const char* what;
    double value;
    double minimum;
    double maximum;
    int expectedFrame;
};

// The proportion is (value − minimum) / (maximum − minimum): 0 dB on −48 to 24 is 48/72 ≈ 0.667,
// times 128 ≈ 85.3, so frame 85. A range whose maximum is not above its minimum yields frame 0.
TEST (FilmStripFrameSelection, SliderProportionIsLinearInTheRawValue)
{
    const SliderCase cases[] = {
        { "bottom of a frequency range", 50.0, 50.0, 200.0, 0 },
        { "top of a frequency range", 200.0, 50.0, 200.0, 128 },
        { "0 dB on a -48 to 24 dB range sits two thirds up", 0.0, -48.0, 24.0, 85 },
        { "inverted range counts as empty", 3.0, 5.0, 2.0, 0 },
        { "empty range at its only value", 5.0, 5.0, 5.0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FilmStrip::frameIndexFor (FilmStrip::proportionOf (c.value, { c.minimum, c.maximum }), frames),
                   c.expectedFrame)
            << c.what;
}

// A proportion of 1.0 must put frame 128 over the whole 30 by 30 destination, sampled on the top,
// middle and bottom rows.
TEST (FilmStripDrawing, FillsTheDestinationAndDrawsNothingWithoutAStrip)
{
    const auto strip = makeColourCodedStrip (4, 3, frames);
    juce::Image target (juce::Image::ARGB, 30, 30, true);

    {
        juce::Graphics g (target);
        FilmStrip::drawFrame (g, strip, 1.0f, { 0, 0, 30, 30 });
    }

    for (const auto y : { 0, 15, 29 })
        EXPECT_EQ (frameAt (target, 15, y), 128) << "row " << y;

    juce::Image untouched (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (untouched);
        // Neither a default FramedPicture nor a strip of zero frames may draw anything, so the
        // cleared image shows no frame at its centre.
        FilmStrip::drawFrame (g, FramedPicture(), 0.5f, { 0, 0, 10, 10 });
        FilmStrip::drawFrame (g, makeColourCodedStrip (4, 3, 0), 0.5f, { 0, 0, 10, 10 });
    }
    EXPECT_EQ (frameAt (untouched, 5, 5), -1);
}

TEST (FilmStripDrawing, RotaryKnobFollowsTheRawValueWhateverItsSkew)
{
    FilmStripLookAndFeel lookAndFeel;
    lookAndFeel.filmStrip = makeColourCodedStrip (10, 10, frames);

    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setBounds (0, 0, 60, 60);
    // The expected frames are the linear ones (−12 is 36/72 = 0.5, frame 64), so the 1.8 skew set
    // next must not enter the frame choice.
    knob.setRange (-48.0, 24.0, 0.1);
    knob.setSkewFactor (1.8);

    const std::pair<double, int> valuesAndFrames[] = { { -48.0, 0 }, { 0.0, 85 }, { -12.0, 64 }, { 24.0, 128 } };
    for (const auto& [value, frame] : valuesAndFrames)
    {
        knob.setValue (value, juce::dontSendNotification);
        const auto image = render (knob);
        // (30, 30) is the centre of the 60 by 60 knob.
        EXPECT_EQ (frameAt (image, 30, 30), frame) << "value " << value;
        // One source pixel in from each corner, clear of the resampling blur at the edges.
        EXPECT_EQ (frameAt (image, 6, 6), frame) << "the frame fills the knob, value " << value;
        EXPECT_EQ (frameAt (image, 53, 53), frame) << "the frame fills the knob, value " << value;
    }

    // Detaches the look-and-feel from the knob before the test ends.
    knob.setLookAndFeel (nullptr);
}

TEST (FilmStripDrawing, LinearSliderSqueezesTheFrameBetweenItsTwelvePixelInsets)
{
    FilmStripLookAndFeel lookAndFeel;
    lookAndFeel.filmStrip = makeColourCodedStrip (174, 50, frames);

    juce::Slider lowCut (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    lowCut.setLookAndFeel (&lookAndFeel);
    lowCut.setBounds (0, 0, 174, 50);
    lowCut.setRange (30.0, 80.0, 1.0);
    // 55 on 30 to 80 is half way, which picks frame 64.
    lowCut.setValue (55.0);

    const auto image = render (lowCut);
    // Pixels 11 and 162 lie in the 12-pixel insets of the 174-pixel width and stay bare. Pixels 12
    // to 161 carry the frame, which spans the full 50-pixel height.
    EXPECT_EQ (frameAt (image, 11, 25), -1);
    EXPECT_EQ (frameAt (image, 12, 25), 64);
    EXPECT_EQ (frameAt (image, 161, 25), 64);
    EXPECT_EQ (frameAt (image, 162, 25), -1);
    EXPECT_EQ (frameAt (image, 90, 0), 64);
    EXPECT_EQ (frameAt (image, 90, 49), 64);

    lowCut.setLookAndFeel (nullptr);
}

TEST (FilmStripDrawing, DisplayFollowsAReferredValueThroughItsSkewedRange)
{
    FilmStripDisplay display (makeColourCodedStrip (8, 8, frames));
    display.setBounds (0, 0, 40, 40);

    juce::Value followed (juce::var (0.0));
    // The arguments are start, end, interval and skew.
    display.range = juce::NormalisableRange<float> (0.0f, 100.0f, 0.0f, 0.5f);
    // Referring the display's value to `followed` lets the loop move the display by assigning
    // `followed` alone.
    display.value.referTo (followed);

    // With skew 0.5 the proportion is the square root of the linear one.
    const std::pair<double, int> valuesAndFrames[] = { { 0.0, 0 }, { 25.0, 64 }, { 100.0, 128 } };
    // 25 is 0.25 of the range linearly, whose square root 0.5 picks frame 64.
    for (const auto& [value, frame] : valuesAndFrames)
    {
        followed = value;
        const auto image = render (display);
        EXPECT_EQ (frameAt (image, 20, 20), frame) << "value " << value;
        EXPECT_EQ (frameAt (image, 37, 37), frame) << "value " << value;
    }

    // The range is swapped while the value stays referred. 1.5 on 1 to 2 gives 0.5, frame 64, so
    // the display uses its current range when it paints.
    display.range = juce::NormalisableRange<float> (1.0f, 2.0f);
    followed = 1.5;
    EXPECT_EQ (frameAt (render (display), 20, 20), 64);
}
} // namespace
