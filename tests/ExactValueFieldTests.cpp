// A right-click or Ctrl+click on a knob or the low-cut slider opens a field showing its value;
// Enter sets what was typed, clamped, as one step; text that is no value changes nothing and the
// message line says what is wrong with it; Escape or a click elsewhere changes nothing. A
// double-click still resets.
#include "EditorTestSupport.h"

namespace
{
// A single click at (20, 20) inside the component, with the given buttons and keys held.
juce::MouseEvent clickWith (juce::Component& component, juce::ModifierKeys modifiers)
{
    return mouseEventOn (component, { 20.0f, 20.0f }, { 20.0f, 20.0f }, 1, modifiers);
}

// The right button alone, or the left button with Ctrl: the two ways of opening the field.
const auto rightClick = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
const auto ctrlClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

class ExactValue : public EditorTest
{
protected:
    // The field is one child of the window at a fixed place in the stack, whichever slider it
    // opens on.
    ExactValueField& field() { return childAt<ExactValueField> (Stack::exactValueField); }

    // Sends a down and an up with no drag between them, which makes one click.
    void openOn (int sliderIndex, juce::ModifierKeys modifiers = rightClick)
    {
        auto& knob = slider (sliderIndex);
        knob.mouseDown (clickWith (knob, modifiers));
        knob.mouseUp (clickWith (knob, modifiers));
    }

    void type (const juce::String& text, int finishingKey = juce::KeyPress::returnKey)
    {
        // setText with false sends no change notification; only the finishing key acts.
        field().setText (text, false);
        field().keyPressed (juce::KeyPress (finishingKey));
        deliverPendingMessages(); // the field hears of its Return and Escape keys by message
    }
};

struct TypedCase
{
    int slider;
    const char* parameterId;
    const char* shownFirst;
    const char* typed;
    float expected;
};

TEST_F (ExactValue, EnterSetsTheTypedValueClampedToTheRange)
{
    namespace id = ParameterIds;
    // shownFirst is the field's text on opening, so it also checks each control's display
    // precision. Cases on the same control run in order, so the second lowFrequency case opens
    // showing 110 from the first. Out-of-range values are clamped: 500 Hz to 200, and -30 dB to
    // -10. Suffixes such as "k" and "%" are read.
    const TypedCase cases[] = {
        { 0, id::lowFrequency, "50", "110 Hz", 110.0f },   { 0, id::lowFrequency, "110", "500", 200.0f },
        { 2, id::highFrequency, "1000", "1.2k", 1200.0f }, { 4, id::lowGain, "0.0", "-3.5 dB", -3.5f },
        { 4, id::lowGain, "-3.5", "-30", -10.0f },         { 8, id::lowQ, "0.200", "0.7", 0.7f },
        { 14, id::mix, "100.0", "40 %", 40.0f },           { 15, id::driveAmount, "1.00", "1.5", 1.5f },
        { 11, id::lowCutFrequency, "30", "45", 45.0f },
    };

    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " <- " + c.typed);
        openOn (c.slider);
        ASSERT_TRUE (field().isVisible());
        EXPECT_TRUE (field().isOpenFor (slider (c.slider)));
        EXPECT_EQ (field().getText(), c.shownFirst);
        // The field is centred on the slider it edits, in the window's coordinates.
        EXPECT_EQ (field().getBounds().getCentre(), slider (c.slider).getBounds().getCentre());

        type (c.typed);
        EXPECT_FALSE (field().isVisible());
        EXPECT_FLOAT_EQ (plainValue (c.parameterId), c.expected);
    }
}

TEST_F (ExactValue, CtrlClickOpensItTooAndATypedValueIsOneStep)
{
    open();
    openOn (4, ctrlClick);
    ASSERT_TRUE (field().isOpenFor (slider (4)));
    type ("6");
    ASSERT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 6.0f);

    // The typed value is a single history step: one undo restores 0 and leaves nothing more to
    // undo.
    ASSERT_TRUE (processor.editHistory->undo());
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 0.0f);
    EXPECT_FALSE (processor.editHistory->canUndo());
}

struct NoValueCase
{
    const char* typed;
    const char* message;
};

TEST_F (ExactValue, TextThatIsNoValueChangesNothingAndSaysWhatIsWrongWithTheFieldStillOpen)
{
    // The message names the parameter, here LBandGain for slider 4. The cases are empty text,
    // words, nan and the infinities, a number too large to hold, and a unit that belongs to
    // another control.
    const NoValueCase cases[] = {
        { "", "LBandGain: no value was typed" },
        { "loud", "LBandGain: 'loud' is not a number" },
        { "nan", "LBandGain: 'nan' is not a number" },
        { "inf", "LBandGain: 'inf' is not a number" },
        { "-inf", "LBandGain: '-inf' is not a number" },
        { "1e999", "LBandGain: '1e999' is too large a number" },
        { "3 Hz", "LBandGain: the unit here is dB, not 'Hz'" },
    };

    open();
    setParameter (ParameterIds::lowGain, 2.0f);
    auto& message = childAt<MessageLine> (Stack::messageLine);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        openOn (4);
        type (c.typed);
        EXPECT_EQ (message.getText(), c.message);
        EXPECT_TRUE (field().isOpenFor (slider (4)));
        EXPECT_EQ (field().getHighlightedText(), field().getText()); // ready to be typed over
        EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 2.0f);

        // A second try with a value goes through.
        type ("-1");
        EXPECT_FALSE (field().isVisible());
        EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), -1.0f);
        // Puts 2 back so the next case starts from the same value.
        setParameter (ParameterIds::lowGain, 2.0f);
    }
}

TEST_F (ExactValue, EscapeOrAClickElsewhereChangeNothing)
{
    open();
    setParameter (ParameterIds::lowGain, 2.0f);

    openOn (4);
    type ("5", juce::KeyPress::escapeKey);
    EXPECT_FALSE (field().isVisible());
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 2.0f);

    openOn (4);
    // Calling onFocusLost directly plays out a click elsewhere. Nothing is set and the history
    // stays empty.
    field().setText ("5", false);
    field().onFocusLost();
    EXPECT_FALSE (field().isVisible());
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 2.0f);
    EXPECT_FALSE (processor.editHistory->canUndo());
}

TEST_F (ExactValue, ARightClickStartsNoDragAndDoubleClickStillResets)
{
    open();
    setParameter (ParameterIds::lowGain, 2.0f);
    auto& knob = slider (4);
    // After a right-button press, a 100-pixel upward drag leaves lowGain at 2, so the press
    // started no drag.
    knob.mouseDown (clickWith (knob, rightClick));
    knob.mouseDrag (mouseEventOn (knob, { 20.0f, -80.0f }, { 20.0f, 20.0f }));
    knob.mouseUp (mouseEventOn (knob, { 20.0f, -80.0f }, { 20.0f, 20.0f }));
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 2.0f);

    // A double-click still resets lowGain to its default, 0 dB.
    knob.mouseDoubleClick (mouseEventOn (knob, { 10.0f, 10.0f }, { 10.0f, 10.0f }, 2));
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 0.0f);
}
} // namespace
