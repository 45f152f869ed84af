// The value bubble of the editor's knobs: where it appears, how its fades are set up (read from
// the animator's state, never by waiting), and what it says.
#include "FadeingPopupSlider.h"
#include "MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
// A window-like outer component holding a panel that holds the knob, so the bubble has to find
// the outermost ancestor rather than the knob's parent.
struct KnobInWindow
{
    // The panel sits at (20, 30) in the window and the knob at (100, 50) in the panel, so the knob
    // covers (120, 80) to (180, 140) in window coordinates.
    KnobInWindow()
    {
        window.setBounds (0, 0, 400, 300);
        panel.setBounds (20, 30, 300, 250);
        knob.setBounds (100, 50, 60, 60);
        window.addAndMakeVisible (panel);
        panel.addAndMakeVisible (knob);
    }

    // The knob's mouse handlers are called directly with a synthetic event; no real mouse or
    // screen is involved.
    void enter() { knob.mouseEnter (mouseEventOn (knob)); }
    void exit() { knob.mouseExit (mouseEventOn (knob)); }

    juce::Component window;
    juce::Component panel;
    FadeinPopupSlider knob{ juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox };
    // A reference to the knob's own bubble, usable for as long as the knob lives.
    FadeinPopupSlider::NumberPopup& popup = knob.popup;
};

TEST (PopupSlider, BubbleIsBlackWithDarkOrangeOutline)
{
    FadeinPopupSlider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    EXPECT_EQ (knob.popup.findColour (juce::BubbleComponent::backgroundColourId), juce::Colour (0, 0, 0));
    EXPECT_EQ (knob.popup.findColour (juce::BubbleComponent::outlineColourId), juce::Colour (255, 140, 0));
}

TEST (PopupSlider, EnteringShowsAnEightyByFiftyBubbleToTheRightThatFadesIn)
{
    KnobInWindow setup;
    setup.enter();

    // The bubble is added to the outermost ancestor, not to the panel, and as its last child so it
    // is painted above everything else.
    EXPECT_EQ (setup.popup.getParentComponent(), &setup.window);
    EXPECT_EQ (setup.window.getIndexOfChildComponent (&setup.popup), setup.window.getNumChildComponents() - 1);

    // The knob is at (120, 80) to (180, 140) in the window; the arrow tip touches the middle of
    // its right edge, 5 pixels inside the bubble's bounds.
    EXPECT_EQ (setup.popup.getBounds(), juce::Rectangle<int> (175, 85, 80, 50));

    EXPECT_TRUE (setup.popup.isVisible());
    EXPECT_EQ (setup.popup.getAlpha(), 0.0f);
    // The fade is seen in the animator's state; its destination equals the current bounds, so only
    // the alpha changes.
    EXPECT_TRUE (setup.popup.animator.isAnimating (&setup.popup));
    EXPECT_EQ (setup.popup.animator.getComponentDestination (&setup.popup), setup.popup.getBounds());

    // Cancelling with true jumps the animation to its final state instead of waiting for it.
    setup.popup.animator.cancelAllAnimations (true);
    EXPECT_EQ (setup.popup.getAlpha(), 1.0f) << "the fade ends opaque";
}

TEST (PopupSlider, BubbleStaysOnTheRightEvenAtTheWindowsRightEdge)
{
    KnobInWindow setup;
    setup.panel.setBounds (100, 30, 300, 250);
    setup.knob.setBounds (240, 50, 60, 60);
    setup.enter();

    // The knob's right edge is at 100 + 240 + 60 = 400 and its middle at y 110, so the bubble
    // starts at 395 and runs to 475, past the 400-pixel window, without being moved to the left.
    EXPECT_EQ (setup.popup.getBounds(), juce::Rectangle<int> (395, 85, 80, 50));
}

TEST (PopupSlider, EnteringAgainRestartsOnlyAnUnfinishedFade)
{
    KnobInWindow setup;
    setup.enter();
    setup.popup.animator.cancelAllAnimations (true);

    setup.enter();
    EXPECT_EQ (setup.popup.getAlpha(), 1.0f);
    // A fully opaque bubble is left as it is, with no new fade started.
    EXPECT_FALSE (setup.popup.animator.isAnimating (&setup.popup)) << "a fully shown bubble is left alone";

    setup.popup.setAlpha (0.5f);
    setup.enter();
    // Any alpha below full restarts the fade from 0, not from where it had got to.
    EXPECT_EQ (setup.popup.getAlpha(), 0.0f);
    EXPECT_TRUE (setup.popup.animator.isAnimating (&setup.popup)) << "a half-faded bubble fades in again from 0";
}

// The snapshot that carries the fade-out needs a window on screen; off screen, leaving simply
// takes the bubble away at once.
TEST (PopupSlider, LeavingTakesTheBubbleAwayAtOnce)
{
    KnobInWindow setup;
    setup.enter();
    setup.popup.animator.cancelAllAnimations (true);
    ASSERT_EQ (setup.popup.getParentComponent(), &setup.window);

    setup.exit();

    EXPECT_FALSE (setup.popup.isVisible());
    EXPECT_EQ (setup.popup.getParentComponent(), nullptr);
    // Only the panel is left in the window once the bubble has been taken away.
    EXPECT_EQ (setup.window.getNumChildComponents(), 1);
    EXPECT_FALSE (setup.popup.animator.isAnimating());

    setup.enter();
    EXPECT_EQ (setup.popup.getParentComponent(), &setup.window) << "entering again brings it back";
    EXPECT_EQ (setup.popup.getAlpha(), 0.0f);
    EXPECT_TRUE (setup.popup.animator.isAnimating (&setup.popup));
}

TEST (PopupSlider, LeavingWithoutShowingAndDestroyingWhileShownLeaveNothingBehind)
{
    KnobInWindow setup;
    // Leaving a knob whose bubble was never shown starts no animation and adds nothing to the
    // window.
    setup.exit();
    EXPECT_FALSE (setup.popup.animator.isAnimating());
    EXPECT_EQ (setup.window.getNumChildComponents(), 1);

    juce::Component window;
    window.setBounds (0, 0, 300, 200);
    {
        FadeinPopupSlider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        knob.setBounds (10, 10, 50, 50);
        window.addAndMakeVisible (knob);
        knob.mouseEnter (mouseEventOn (knob));
        // The knob and its bubble are both children of this window, since the window is the knob's
        // outermost ancestor.
        EXPECT_EQ (window.getNumChildComponents(), 2);
    }
    // Destroying the knob while its bubble shows takes the bubble out of the window too, leaving
    // no children.
    EXPECT_EQ (window.getNumChildComponents(), 0);
}

TEST (PopupSlider, BubbleShowsTheSlidersValueTextInDarkOrange)
{
    KnobInWindow setup;
    setup.knob.setRange (-10.0, 10.0, 0.1);
    setup.knob.setTextValueSuffix (" dB");

    // Paints only the bubble's content into a transparent 50 by 20 image, the same size as the
    // reference.
    const auto paintContent = [&setup]
    {
        juce::Image image (juce::Image::ARGB, 50, 20, true);
        juce::Graphics g (image);
        setup.popup.paintContent (g, 50, 20);
        return image;
    };

    const auto expected = [] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 50, 20, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::darkorange);
        g.drawFittedText (text, 0, 0, 50, 20, juce::Justification::centred, 1);
        return image;
    };

    // Compares pixel by pixel without checking sizes, so both images must be the same size, as the
    // two 50 by 20 images here are.
    const auto sameImages = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    for (const auto value : { -3.5, 7.0 })
    {
        setup.knob.setValue (value);
        // The expected text comes from the slider's own formatting with the " dB" suffix, for
        // example "-3.5 dB".
        const auto text = setup.knob.getTextFromValue (value);
        EXPECT_TRUE (sameImages (paintContent(), expected (text))) << text;
    }

    // After the loop the value is 7, so a bubble still showing "-3.5 dB" would mean the text does
    // not follow the value.
    EXPECT_FALSE (sameImages (paintContent(), expected ("-3.5 dB"))) << "the text follows the value";
}
} // namespace
