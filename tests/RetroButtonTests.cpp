// Which frame of a two-frame picture the push buttons and switches draw, and where.
#include "PictureTestHelpers.h"
#include "RetroButtons.h"

#include <gtest/gtest.h>

using PictureTestHelpers::frameAt;
using PictureTestHelpers::makeColourCodedStrip;

namespace
{
// Paints the button straight into a transparent ARGB image of its own size, with hover and press
// given as arguments, so each state is checked without mouse events or a window.
template <typename PictureButton> juce::Image paintButton (PictureButton& button, bool highlighted, bool down)
{
    // The final true clears the image to transparent, so pixels the button leaves alone read as no
    // frame (-1 from frameAt).
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}

// One press/hover combination and the frame it must show; what is streamed into failure messages
// to name the case.
struct PushCase
{
    const char* what;
    bool highlighted;
    bool down;
    int expectedFrame;
};

TEST (RetroButtons, PushButtonDrawsItsFrameInTheUpperHalfOnly)
{
    RezuzErevideSimpleButton button ("Save Button");
    button.picture = makeColourCodedStrip (28, 28, 2);
    // Bounds twice the frame height: a 28 x 28 frame fills rows 0 to 27, and rows 28 to 55 must
    // stay empty.
    button.setBounds (0, 0, 28, 56);

    const PushCase cases[] = {
        { "resting", false, false, 0 },
        { "hovered looks like resting", true, false, 0 },
        { "pressed", false, true, 1 },
        { "pressed and hovered", true, true, 1 },
    };

    for (const auto& c : cases)
    {
        const auto image = paintButton (button, c.highlighted, c.down);
        EXPECT_EQ (frameAt (image, 0, 0), c.expectedFrame) << c.what;
        EXPECT_EQ (frameAt (image, 27, 27), c.expectedFrame) << c.what;
        // Rows 28 and 55 are the first and last rows of the lower half.
        EXPECT_EQ (frameAt (image, 14, 28), -1) << c.what << ": the lower half stays empty";
        EXPECT_EQ (frameAt (image, 14, 55), -1) << c.what << ": the lower half stays empty";
    }
}

TEST (RetroButtons, PushButtonOfAnotherSizeStretchesTheFrameToHalfItsHeight)
{
    RezuzErevideSimpleButton button ("Delete Button");
    button.picture = makeColourCodedStrip (28, 28, 2);
    // Half of 21 rows is 10, so the frame is stretched to 60 x 10: row 9 holds it and row 10 is
    // the first empty row.
    button.setBounds (0, 0, 60, 21);

    const auto image = paintButton (button, false, true);
    EXPECT_EQ (frameAt (image, 56, 0), 1);
    EXPECT_EQ (frameAt (image, 56, 9), 1);
    EXPECT_EQ (frameAt (image, 30, 10), -1);

    // A button whose picture is never set draws nothing, even when pressed.
    RezuzErevideSimpleButton blank ("Next Preset Button");
    blank.setBounds (0, 0, 28, 56);
    EXPECT_EQ (frameAt (paintButton (blank, false, true), 5, 5), -1);
}

TEST (RetroButtons, SwitchDrawsItsStateAtNaturalSizeCroppedByItsBounds)
{
    // 41 x 41 frames whose last column and row are marked, so a crop to 40 x 40 must hide them.
    const auto colourCoded = makeColourCodedStrip (41, 41, 2);
    const FramedPicture picture (41,
                                 41,
                                 2,
                                 2,
                                 [colourCoded] (int frame, float scaleX, float scaleY)
                                 {
                                     // juce::Image shares its pixels between copies, so the frame
                                     // is copied before the marks are painted over it.
                                     auto image = colourCoded.frameAt (frame, scaleX, scaleY).createCopy();
                                     juce::Graphics g (image);
                                     g.setColour (juce::Colours::magenta);
                                     g.fillRect (image.getWidth() - 1, 0, 1, image.getHeight());
                                     g.fillRect (0, image.getHeight() - 1, image.getWidth(), 1);
                                     return image;
                                 });

    Retrotogglebutton lamp ("lswitcH Button");
    lamp.picture = picture;
    // The 40 x 40 bounds cut off column 40 and row 40, where the magenta marks sit, so column 39
    // and row 39 must still show the frame.
    lamp.setBounds (0, 0, 40, 40);

    for (const auto on : { false, true })
    {
        lamp.setToggleState (on, juce::dontSendNotification);
        const auto expected = on ? 1 : 0;

        // The snapshot paints through the component's normal path, so only the toggle state
        // chooses the frame here.
        const auto snapshot = lamp.createComponentSnapshot (lamp.getLocalBounds());
        for (int i = 0; i < 40; ++i)
        {
            EXPECT_EQ (frameAt (snapshot, 39, i), expected) << "column 39, row " << i;
            EXPECT_EQ (frameAt (snapshot, i, 39), expected) << "row 39, column " << i;
        }

        // Forced hover and press states must still show the frame for the toggle state alone.
        for (const auto& [highlighted, down] : { std::pair{ true, false }, { false, true }, { true, true } })
        {
            const auto image = paintButton (lamp, highlighted, down);
            EXPECT_EQ (frameAt (image, 0, 0), expected) << "hover and press change nothing";
            EXPECT_EQ (frameAt (image, 39, 39), expected) << "hover and press change nothing";
        }
    }

    Retrotogglebutton larger ("poweR Button");
    larger.picture = makeColourCodedStrip (10, 10, 2);
    // A 10 x 10 frame in 30 x 30 bounds is not stretched: pixel (9, 9) is the frame's corner, and
    // (10, 9) and (9, 10) lie just outside it.
    larger.setBounds (0, 0, 30, 30);
    larger.setToggleState (true, juce::dontSendNotification);
    const auto image = paintButton (larger, false, false);
    EXPECT_EQ (frameAt (image, 9, 9), 1);
    EXPECT_EQ (frameAt (image, 10, 9), -1);
    EXPECT_EQ (frameAt (image, 9, 10), -1);
}
} // namespace
