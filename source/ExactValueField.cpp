/*
 * A single-line text field shown over a knob for typing an exact value. open points it at a slider
 * and its parameter, places it at the knob's centre with the knob's transform, and fills it with
 * the current value, all selected; Return commits, while Escape or losing focus closes without
 * setting anything. commit reads the text with settingstext::readValue and sets the slider, or
 * reports why no value was read and keeps the field open for another try.
 */
#include "ExactValueField.h"

#include "RetroButtons.h"
#include "SettingsText.h"

ExactValueField::ExactValueField()
    : juce::TextEditor ("Exact Value Field")
{
    // The hover bubble's colours, in the faceplate's display face.
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    setColour (juce::TextEditor::textColourId, juce::Colours::darkorange);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::darkorange);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::darkorange);
    setColour (juce::TextEditor::highlightColourId, juce::Colours::darkorange.withAlpha (0.35f));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    setColour (juce::CaretComponent::caretColourId, juce::Colours::darkorange);
    setFont (PresetLookAndFeel::getDisplayFont());
    setJustification (juce::Justification::centred);
    setIndents (2, 4);
    // No text longer than settingstext::maximumValueLength can be typed or pasted.
    setInputRestrictions (settingstext::maximumValueLength);
    setMultiLine (false);
    setSelectAllWhenFocused (true);
    setPopupMenuEnabled (false);

    onReturnKey = [this] { commit(); };
    onEscapeKey = [this] { close(); };
    onFocusLost = [this] { close(); };
}

void ExactValueField::open (juce::Slider& knob, const juce::RangedAudioParameter& shownParameter)
{
    target = &knob;
    parameter = &shownParameter;
    // With the knob's transform and centre, the field sits where the knob is drawn.
    setTransform (knob.getTransform());
    setBounds (juce::Rectangle<int> (width, height).withCentre (knob.getBounds().getCentre()));
    // False: filling the field sends no change callback.
    setText (settingstext::valueText (shownParameter), false);
    setVisible (true);
    // A window that is not on the screen has no keyboard to give.
    if (isShowing())
        grabKeyboardFocus();
    // All selected, so typing replaces the shown value at once.
    selectAll();
}

void ExactValueField::close()
{
    // With no target, a later Return only closes the field.
    target = nullptr;
    parameter = nullptr;
    setVisible (false);
}

void ExactValueField::commit()
{
    if (target == nullptr || parameter == nullptr)
        return close();

    const auto typed = settingstext::readValue (*parameter, getText());
    if (!typed.has_value())
    {
        if (onNoValue != nullptr)
            onNoValue (parameter->getName (40) + ": " + settingstext::whyNoValue (*parameter, getText()));
        // The field stays open with its text selected, ready to be retyped.
        selectAll();
        return;
    }

    {
        // The attachment tells the host of a change as one gesture only inside a drag.
        const juce::Slider::ScopedDragNotification gesture (*target);
        // Synchronous, so the slider's value reaches the parameter before the drag notification
        // ends and closes the gesture.
        target->setValue (*typed, juce::sendNotificationSync);
    }
    close();
}
