#include "FadeingPopupSlider.h"

FadeinPopupSlider::FadeinPopupSlider (juce::Slider::SliderStyle style,
                                      juce::Slider::TextEntryBoxPosition textBoxPosition)
    : juce::Slider (style, textBoxPosition)
    , popup (*this)
{
    popup.setColour (juce::BubbleComponent::backgroundColourId, juce::Colours::black);
    popup.setColour (juce::BubbleComponent::outlineColourId, juce::Colours::darkorange);
    popup.setAllowedPlacement (juce::BubbleComponent::right);
    addListener (&popup);
}

void FadeinPopupSlider::mouseEnter (const juce::MouseEvent&)
{
    getTopLevelComponent()->addChildComponent (popup);
    popup.setPosition (this, bubbleDistance, arrowLength);

    if (popup.isVisible() && popup.getAlpha() == 1.0f)
        return;

    // Entering again half-way through a fade starts it over from transparent, so the bubble
    // always takes the full fade time to appear.
    popup.setAlpha (0.0f);
    popup.setVisible (true);
    popup.animator.animateComponent (&popup, popup.getBounds(), 1.0f, fadeMilliseconds, false, 1.0, 1.0);
}

void FadeinPopupSlider::mouseExit (const juce::MouseEvent&)
{
    // The real bubble goes at once; a snapshot of it carries the fade-out, so a quick re-entry
    // never finds a half-faded bubble in the way.
    if (popup.isShowing())
        popup.animator.animateComponent (&popup, popup.getBounds(), 0.0f, fadeMilliseconds, true, 1.0, 1.0);

    popup.setVisible (false);
    getTopLevelComponent()->removeChildComponent (&popup);
}

FadeinPopupSlider::NumberPopup::NumberPopup (juce::Slider& sliderToShow)
    : owner (sliderToShow)
{
}

FadeinPopupSlider::NumberPopup::~NumberPopup()
{
    owner.removeListener (this);
}

void FadeinPopupSlider::NumberPopup::getContentSize (int& width, int& height)
{
    width = 50;
    height = 20;
}

void FadeinPopupSlider::NumberPopup::paintContent (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::darkorange);
    g.drawFittedText (owner.getTextFromValue (owner.getValue()), 0, 0, width, height, juce::Justification::centred, 1);
}

void FadeinPopupSlider::NumberPopup::sliderValueChanged (juce::Slider*)
{
    repaint();
}
