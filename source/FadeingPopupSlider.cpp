/*
 * A slider with a value bubble that fades in while the pointer is over it, a right-click or
 * Ctrl+click that asks for an exact value instead of dragging, Shift for finer drags, and wheel
 * and arrow-key steps grouped into sweeps. The bubble is a NumberPopup that listens to the slider.
 * It is added to the top-level component on entry and removed on exit, and its animator handles
 * the fades. Every step goes through step(), which opens a ScopedDragNotification on the first
 * step and restarts sweepPause. endSweep closes that gesture. It is called when the timer runs
 * out, on a press, on a modifier or unhandled key, on focus loss, and on destruction.
 */
#include "FadeingPopupSlider.h"

FadeinPopupSlider::FadeinPopupSlider (juce::Slider::SliderStyle style,
                                      juce::Slider::TextEntryBoxPosition textBoxPosition)
    : juce::Slider (style, textBoxPosition)
    , popup (*this)
{
    popup.setColour (juce::BubbleComponent::backgroundColourId, juce::Colours::black);
    popup.setColour (juce::BubbleComponent::outlineColourId, juce::Colours::darkorange);
    popup.setAllowedPlacement (juce::BubbleComponent::right);
    // The popup repaints itself on each value change. Its destructor removes this listener again.
    addListener (&popup);
}

FadeinPopupSlider::~FadeinPopupSlider()
{
    // Any gesture still open is closed here, while the whole slider still exists.
    endSweep();
}

void FadeinPopupSlider::mouseEnter (const juce::MouseEvent&)
{
    getTopLevelComponent()->addChildComponent (popup);
    // The bubble is placed on each entry, from the slider's current bounds.
    popup.setPosition (this, bubbleDistance, arrowLength);

    // A bubble already fully shown is left as it is, so the fade does not restart.
    if (popup.isVisible() && popup.getAlpha() == 1.0f)
        return;

    // Entering again half-way through a fade starts it over from transparent, so the bubble
    // always takes the full fade time to appear.
    popup.setAlpha (0.0f);
    popup.setVisible (true);
    // This fades to full alpha over fadeMilliseconds. The bounds stay the same and no proxy is
    // used, so the real bubble is the one animated.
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

void FadeinPopupSlider::mouseDown (const juce::MouseEvent& event)
{
    endSweep();
    // The flag lasts until the next press, so the drag and release of a press that opened the
    // field are ignored.
    pressOpenedExactValue = event.mods.isPopupMenu() || event.mods.isCtrlDown();
    if (pressOpenedExactValue)
    {
        if (onExactValueRequested != nullptr)
            onExactValueRequested();
        return;
    }

    // Both positions start at the press. From there, the slowed position moves away from the
    // pointer only through moves made with Shift held.
    lastDragPosition = slowedDragPosition = event.position;
    juce::Slider::mouseDown (event);
}

void FadeinPopupSlider::mouseUp (const juce::MouseEvent& event)
{
    if (!pressOpenedExactValue)
        juce::Slider::mouseUp (event);
}

void FadeinPopupSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (pressOpenedExactValue)
        return;
    const auto moved = event.position - lastDragPosition;
    lastDragPosition = event.position;
    // With Shift held, a 20-pixel move of the pointer advances the position the slider sees by 2
    // pixels.
    slowedDragPosition += event.mods.isShiftDown() ? moved / fineDragDivision : moved;
    juce::Slider::mouseDrag (event.withNewPosition (slowedDragPosition));
}

void FadeinPopupSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    // The wheel is ignored while a button is held, so steps never mix with a drag.
    if (amount == 0.0f || !isEnabled() || event.mods.isAnyMouseButtonDown())
        return;
    // A reversed wheel flips the direction.
    step ((amount > 0.0f) != wheel.isReversed ? 1.0 : -1.0, event.mods.isShiftDown());
}

bool FadeinPopupSlider::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Command and Alt shortcuts end the sweep and pass through to other handlers.
    if (modifiers.isCommandDown() || modifiers.isAltDown())
    {
        endSweep();
        return false;
    }

    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        step (1.0, modifiers.isShiftDown());
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        step (-1.0, modifiers.isShiftDown());
    else
    {
        // Whatever the key does next (Ctrl+Z among them) comes after the sweep.
        endSweep();
        return false;
    }
    return true;
}

void FadeinPopupSlider::focusLost (FocusChangeType cause)
{
    endSweep();
    juce::Slider::focusLost (cause);
}

void FadeinPopupSlider::endSweep()
{
    sweepPause.stopTimer();
    sweep.reset();
}

void FadeinPopupSlider::step (double steps, bool fine)
{
    // 1 / 50 gives 0.02 of the travel per step. A fine step is 1 / 500, or 0.002.
    const auto stepLength = 1.0 / (stepsOverTheTravel * (fine ? fineStepDivision : 1.0));
    // The proportion follows the slider's own skew and is held within both ends.
    const auto proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + steps * stepLength);
    auto target = proportionOfLengthToValue (proportion);

    // A step finer than the parameter's resolution still moves it by that resolution.
    const auto interval = getInterval();
    // With an interval of 1, a step from 100 to 100.4 would snap back to 100, so the target is
    // forced to 101 instead.
    if (interval > 0.0 && std::abs (target - getValue()) < interval)
        target = getValue() + (steps > 0.0 ? interval : -interval);

    // Only the first step of a sweep opens the gesture. Later steps just restart the timer.
    if (!sweep.has_value())
        sweep.emplace (*this);
    sweepPause.startTimer (sweepPauseMilliseconds);
    setValue (target, juce::sendNotificationSync);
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
    // The bubble's content area has a fixed size.
    width = 50;
    height = 20;
}

void FadeinPopupSlider::NumberPopup::paintContent (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::darkorange);
    // The value text is formatted the same way the slider formats it.
    g.drawFittedText (owner.getTextFromValue (owner.getValue()), 0, 0, width, height, juce::Justification::centred, 1);
}

void FadeinPopupSlider::NumberPopup::sliderValueChanged (juce::Slider*)
{
    repaint();
}
