// The preset strip's undo, redo, A/B and clipboard keys and the message line: present with their
// pictures at every size of the window, each under its own place on the faceplate, and wired to
// what it does, each with a tooltip; Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y from wherever the focus is;
// messages that go after a while, a paste's whole report in the message's tooltip.
#include "EditorTestSupport.h"
#include "PictureTestHelpers.h"

namespace
{
using artwork::Picture;

// index is a Stack position. It is used both to fetch the button and to check which child the hit
// test finds.
struct KeyCase
{
    int index;
    const char* name;
    Picture picture;
    juce::Point<float> canvasPoint; // where a click on the faceplate lands on this key
};

// All seven keys sit on one row at canvas y 524, and each x is a point inside its key.
const KeyCase keys[] = {
    { Stack::undoButton, "Undo Button", Picture::undoKey, { 54, 524 } },
    { Stack::redoButton, "Redo Button", Picture::redoKey, { 84, 524 } },
    { Stack::slotAButton, "A Button", Picture::slotAKey, { 126, 524 } },
    { Stack::slotBButton, "B Button", Picture::slotBKey, { 154, 524 } },
    { Stack::copySlotButton, "Copy To Other Slot Button", Picture::copySlotKey, { 182, 524 } },
    { Stack::copyButton, "Copy Settings Button", Picture::copyKey, { 228, 524 } },
    { Stack::pasteButton, "Paste Settings Button", Picture::pasteKey, { 258, 524 } },
};

class EditorWorkflow : public EditorTest
{
protected:
    // childAt throws when the child at that index is not a Button, and gtest reports the thrown
    // exception as a failure.
    juce::Button& key (int index) { return childAt<juce::Button> (index); }

    void click (int index)
    {
        key (index).triggerClick();
        // Delivering pending messages after triggerClick lets the key's action run before the test
        // reads its result.
        deliverPendingMessages();
    }

    juce::String message() { return childAt<juce::Label> (Stack::messageLine).getText(); }

    // Drags straight up from the knob's centre by pixelsUp. On slider 4, 50 pixels move lowGain
    // from 0 to about 4 dB, as the wiring test's drag shows.
    void dragKnob (int sliderIndex, float pixelsUp)
    {
        auto& knob = slider (sliderIndex);
        knob.mouseDown (mouseEventOn (knob, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
        knob.mouseDrag (mouseEventOn (knob, { 50.0f, 50.0f - pixelsUp }, { 50.0f, 50.0f }));
        knob.mouseUp (mouseEventOn (knob, { 50.0f, 50.0f - pixelsUp }, { 50.0f, 50.0f }));
    }
};

TEST_F (EditorWorkflow, EveryKeyIsThereWithItsPictureUnderItsPlaceAtEverySize)
{
    open();
    // The widths run from half to one and a half times the 1100-wide canvas, each at 2:1. So the
    // faceplate scales by 0.5, 0.75, 1 and 1.5 and fills the window with no offset.
    for (const auto width : { 550, 825, 1100, 1650 })
    {
        editor->setSize (width, width / 2);
        SCOPED_TRACE (width);
        for (const auto& c : keys)
        {
            auto& button = key (c.index);
            EXPECT_EQ (button.getName(), c.name);
            EXPECT_TRUE (button.isVisible()) << c.name;
            // Each key is either a push button or a toggle button. A key that is neither fails the
            // reference cast, which throws std::bad_cast.
            if (auto* push = dynamic_cast<RezuzErevideSimpleButton*> (&button))
                EXPECT_TRUE (PictureTestHelpers::isPainted (push->picture, c.picture)) << c.name;
            else
                EXPECT_TRUE (
                    PictureTestHelpers::isPainted (dynamic_cast<Retrotogglebutton&> (button).picture, c.picture))
                    << c.name;
            // The hit test goes through the faceplate's transform at the current size, so a key
            // left unscaled or out of place is not found under its point.
            EXPECT_EQ (childAtCanvasPoint (c.canvasPoint), &button) << c.name;
        }
        EXPECT_TRUE (childAt<juce::Label> (Stack::messageLine).isVisible());
    }
}

TEST_F (EditorWorkflow, UndoAndRedoKeysTakeBackAndRedoADrag)
{
    open();
    // The drag is a single history step. Undo returns both the parameter and the slider to 0, and
    // redo restores the exact dragged value.
    dragKnob (4, 50.0f);
    const auto dragged = plainValue (ParameterIds::lowGain);
    ASSERT_GT (dragged, 3.0f);

    click (Stack::undoButton);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 0.0f);
    EXPECT_FLOAT_EQ ((float) slider (4).getValue(), 0.0f);
    click (Stack::redoButton);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), dragged);
}

struct ShortcutCase
{
    juce::KeyPress key;
    float lowGainAfter; // from a drag to 4 dB that has been undone once
};

TEST_F (EditorWorkflow, CtrlZUndoesAndCtrlShiftZOrCtrlYRedoWhereverTheFocusIs)
{
    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    // Each case starts from a drag to 4 dB that has been undone, so a redo reads 4 and anything
    // else reads 0. Ctrl+Z has nothing left to undo. Shift with either case of Z, and Ctrl+Y,
    // redo. A bare y and Ctrl+X do nothing.
    const ShortcutCase cases[] = {
        { juce::KeyPress ('z', ctrl, 0), 0.0f },
        { juce::KeyPress ('Z', ctrl | shift, 0), 4.0f },
        { juce::KeyPress ('z', ctrl | shift, 0), 4.0f },
        { juce::KeyPress ('y', ctrl, 0), 4.0f },
        { juce::KeyPress ('y', 0, 0), 0.0f },
        { juce::KeyPress ('x', ctrl, 0), 0.0f },
    };

    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        // Resetting the value and clearing the history each time means every case starts with
        // exactly one step to redo.
        setParameter (ParameterIds::lowGain, 0.0f);
        processor.editHistory->clear();
        auto& knob = slider (4);
        {
            // ScopedDragNotification brackets setValue with a drag start and end, so the change is
            // made as a user's drag makes it.
            const juce::Slider::ScopedDragNotification drag (knob);
            knob.setValue (4.0, juce::sendNotificationSync);
        }
        ASSERT_TRUE (processor.editHistory->undo());

        // A focused knob leaves the shortcut to the window.
        EXPECT_FALSE (knob.keyPressed (c.key));
        editor->keyPressed (c.key);
        EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), c.lowGainAfter);
    }
}

TEST_F (EditorWorkflow, TheSlotKeysShowTheSlotInUseAndSwitchToTheOther)
{
    open();
    // This 5 dB is set while slot A is in use.
    setParameter (ParameterIds::lowGain, 5.0f);
    EXPECT_TRUE (key (Stack::slotAButton).getToggleState());
    EXPECT_FALSE (key (Stack::slotBButton).getToggleState());

    click (Stack::slotBButton);
    EXPECT_TRUE (processor.compareSlots->isSlotBActive());
    EXPECT_TRUE (key (Stack::slotBButton).getToggleState());
    EXPECT_FALSE (key (Stack::slotAButton).getToggleState());
    // lowGain reads 0 in B, so A's 5 dB stayed in A.
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 0.0f);

    click (Stack::slotBButton); // the slot in use: nothing to switch
    EXPECT_TRUE (processor.compareSlots->isSlotBActive());

    click (Stack::copySlotButton);
    click (Stack::slotAButton);
    // After B is copied over A and A is chosen again, lowGain reads 0 in A: A now holds B's
    // settings and no longer its 5 dB.
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 0.0f);

    // Undoing the switch lights B again.
    click (Stack::undoButton);
    EXPECT_TRUE (key (Stack::slotBButton).getToggleState());
}

TEST_F (EditorWorkflow, ASessionTheHostRestoresShowsItsSlotOnTheKeys)
{
    // A separate processor saves a session with slot B in use and a mid-gain change. The session
    // is restored after the editor is open, so the keys have to pick up the new state once pending
    // messages are delivered.
    RodarororAudioProcessor saved;
    saved.switchCompareSlot();
    setParameter (saved, ParameterIds::midGain, 2.0f);
    juce::MemoryBlock session;
    saved.getStateInformation (session);

    open();
    processor.setStateInformation (session.getData(), (int) session.getSize());
    deliverPendingMessages();
    EXPECT_TRUE (key (Stack::slotBButton).getToggleState());
    EXPECT_FALSE (key (Stack::slotAButton).getToggleState());
}

TEST_F (EditorWorkflow, CopyPutsTheSettingsOnTheClipboardAndPasteTakesThemWithAMessage)
{
    open();
    setParameter (ParameterIds::lowGain, 3.0f);
    click (Stack::copyButton);
    // Copy puts exactly what copySettings returns on the system clipboard and reports it on the
    // message line.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), processor.copySettings());
    EXPECT_EQ (message(), "Settings copied as text");

    // One known line and one unknown. knob6 becomes -4 in midGain, lowGain keeps the 3 set
    // earlier, and the unknown ID is named in the message.
    juce::SystemClipboard::copyTextToClipboard ("knob6=-4\nknob99=1\n");
    click (Stack::pasteButton);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::midGain), -4.0f);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 3.0f);
    EXPECT_EQ (message(), "Pasted 1 setting; not read: unknown ID 'knob99'");

    // Text with no ID=value line changes nothing, and the message quotes the text.
    juce::SystemClipboard::copyTextToClipboard ("a shopping list");
    click (Stack::pasteButton);
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::midGain), -4.0f);
    EXPECT_EQ (message(), "Nothing pasted: 'a shopping list' is not ID=value");
}

TEST_F (EditorWorkflow, AMessageGoesAfterAWhileAndAPasteShowsEveryProblemInItsTooltip)
{
    open();
    auto& line = childAt<MessageLine> (Stack::messageLine);
    juce::SystemClipboard::copyTextToClipboard ("knob6=-4\nknob99=1\nknob5=loud\nknob15=-1\n");
    click (Stack::pasteButton);
    // With three problems, the message names the first and counts the rest, while the tooltip
    // lists all three, one per line.
    EXPECT_EQ (message(), "Pasted 1 setting; not read: unknown ID 'knob99' and 2 more");
    EXPECT_EQ (line.getTooltip(),
               "unknown ID 'knob99'\n'knob5=loud' has no value of knob5\n'knob15=-1' is outside 0 to 100");
    // The tooltip window finds the line under the pointer.
    EXPECT_EQ (childAtCanvasPoint ({ 800.0f, 41.0f }), &line);

    // The line clears on a timer of showMilliseconds. Calling timerCallback directly plays out the
    // wait, after which the text and tooltip are empty and the timer has stopped.
    EXPECT_TRUE (line.isTimerRunning());
    EXPECT_EQ (line.getTimerInterval(), MessageLine::showMilliseconds);
    line.timerCallback();
    EXPECT_EQ (message(), "");
    EXPECT_EQ (line.getTooltip(), "");
    EXPECT_FALSE (line.isTimerRunning());
    // Once the line is empty, it is no longer the child found at that point.
    EXPECT_NE (childAtCanvasPoint ({ 800.0f, 41.0f }), &line);

    // A message with nothing more to tell has no tooltip, and its time starts afresh.
    click (Stack::pasteButton);
    // Stopping the timer before the copy means the running timer checked afterwards can only have
    // been started by the copy's message.
    line.stopTimer();
    click (Stack::copyButton);
    EXPECT_EQ (message(), "Settings copied as text");
    EXPECT_EQ (line.getTooltip(), "");
    EXPECT_TRUE (line.isTimerRunning());
}

struct TooltipCase
{
    const char* name;
    juce::Point<float> canvasPoint;
    const char* tooltip;
};

TEST_F (EditorWorkflow, EveryKeyOfThePresetStripSaysWhatItDoes)
{
    // Covers the seven strip keys and the four preset buttons. Each point has to hit its named
    // button, so the tooltip shows where that key is.
    const TooltipCase cases[] = {
        { "Undo Button", { 54, 524 }, "Undo (Ctrl+Z)" },
        { "Redo Button", { 84, 524 }, "Redo (Ctrl+Shift+Z or Ctrl+Y)" },
        { "A Button", { 126, 524 }, "Settings A: click to compare with B" },
        { "B Button", { 154, 524 }, "Settings B: click to compare with A" },
        { "Copy To Other Slot Button", { 182, 524 }, "Copy these settings over the other slot's" },
        { "Copy Settings Button", { 228, 524 }, "Copy the settings to the clipboard as text" },
        { "Paste Settings Button", { 258, 524 }, "Paste settings from the clipboard" },
        { "Previous Preset Button", { 660, 524 }, "Previous preset" },
        { "Next Preset Button", { 690, 524 }, "Next preset" },
        { "Save Button", { 729, 524 }, "Save the settings as a preset" },
        { "Delete Button", { 809, 524 }, "Delete the selected preset" },
    };

    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& button = childNamed (c.name);
        EXPECT_EQ (button.getTooltip(), c.tooltip);
        EXPECT_EQ (childAtCanvasPoint (c.canvasPoint), &button);
    }
}
} // namespace
