// Every control of the window drives its parameter and follows it, the drive glow follows the
// drive knob, and the four preset buttons run their actions.
#include "EditorTestSupport.h"

#include "ParameterIds.h"
#include "PictureTestHelpers.h"

namespace
{
// Adds two helpers over EditorTest. Both act on the processor's value tree state and never on the
// editor, so any change the window shows has to reach it through the controls' own bindings.
class EditorWiring : public EditorTest
{
protected:
    // Only renames setParameter, so that a test reads as the host moving a parameter. The value is
    // in plain units, such as dB or Hz, as the 7 dB and 70 Hz cases below pass it.
    void setFromHost (const char* parameterId, float plain) { setParameter (parameterId, plain); }

    // The pointer is dereferenced directly, so the ID has to be one that the value tree state
    // holds.
    juce::RangedAudioParameter& parameter (const juce::String& parameterId)
    {
        return *processor.valueTreeState->getParameter (parameterId);
    }
};

// Pairs a switch's button with the parameter it toggles. The button is found through childNamed by
// its component name, so the name has to match the editor's exactly, capitals included.
struct SwitchCase
{
    const char* buttonName;
    const char* parameterId;
};

// The nine switches used by both the click test and the host test. Each parameter counts as on
// when its plain value is nonzero.
const SwitchCase switchCases[] = {
    { "drivetype Button", ParameterIds::driveType }, { "prePost Button", ParameterIds::drivePostEq },
    { "poweR Button", ParameterIds::power },         { "lswitcH Button", ParameterIds::lowOn },
    { "mswitcH Button", ParameterIds::midOn },       { "hswitcH Button", ParameterIds::highOn },
    { "aswitcH Button", ParameterIds::airOn },       { "lcutswitcH Button", ParameterIds::lowCutOn },
    { "dswitcH Button", ParameterIds::driveOn },
};

// slider is an offset from Stack::firstSlider. movedTo has to differ from defaultValue, or a reset
// that did nothing would still pass.
struct DoubleClickCase
{
    int slider;
    const char* parameterId;
    float movedTo;
    float defaultValue;
};

TEST_F (EditorWiring, DoubleClickingAControlSetsItsParameterToTheDefault)
{
    // Each case first moves its parameter away from the default, for example mix from 100 down to
    // 30, so the double-click has to bring it back to 100.
    const DoubleClickCase cases[] = {
        { 4, ParameterIds::lowGain, 7.0f, 0.0f },
        { 14, ParameterIds::mix, 30.0f, 100.0f },
        { 11, ParameterIds::lowCutFrequency, 70.0f, 30.0f },
        { 15, ParameterIds::driveAmount, 1.8f, 1.0f },
    };

    open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameterId);
        setFromHost (c.parameterId, c.movedTo);
        ASSERT_FLOAT_EQ (plainValue (c.parameterId), c.movedTo);

        auto& knob = slider (c.slider);
        // A click count of 2 is what makes this a double-click for the slider, and the point (10,
        // 10) lies inside the knob.
        knob.mouseDoubleClick (mouseEventOn (knob, { 10.0f, 10.0f }, { 10.0f, 10.0f }, 2));
        EXPECT_FLOAT_EQ (plainValue (c.parameterId), c.defaultValue);
    }
}

TEST_F (EditorWiring, ClickingASwitchFlipsItsParameter)
{
    open();
    for (const auto& c : switchCases)
    {
        SCOPED_TRACE (c.buttonName);
        // The starting state is read from the parameter, so the test holds whichever way each
        // switch starts.
        const auto before = plainValue (c.parameterId) != 0.0f;

        auto& button = childNamed (c.buttonName);
        EXPECT_EQ (button.getToggleState(), before);
        // triggerClick posts the click as a message, so pending messages are delivered before the
        // parameter and the button are read.
        button.triggerClick();
        deliverPendingMessages();

        EXPECT_EQ (plainValue (c.parameterId) != 0.0f, !before);
        EXPECT_EQ (button.getToggleState(), !before);
    }
}

// Each switch moved by the host alone: only its own button follows.
TEST_F (EditorWiring, ASwitchMovedByTheHostShowsOnItsButtonOnly)
{
    open();
    for (const auto& c : switchCases)
    {
        SCOPED_TRACE (c.parameterId);
        // Flips one switch from the host, then checks all nine buttons against their own
        // parameters. A button wired to the wrong parameter, or one that follows every change,
        // shows up as a mismatch. The flips add up over the loop, and that is fine because each
        // check reads the current values.
        setFromHost (c.parameterId, plainValue (c.parameterId) != 0.0f ? 0.0f : 1.0f);

        for (const auto& other : switchCases)
            EXPECT_EQ (childNamed (other.buttonName).getToggleState(), plainValue (other.parameterId) != 0.0f)
                << other.buttonName;
    }
}

// Every knob moved by the host to a different point of its travel, so that a control bound to
// the wrong parameter shows a wrong value even where two parameters share a range.
TEST_F (EditorWiring, EveryKnobFollowsItsParameterFromTheHost)
{
    open();
    // Sets knob1 to knob16 to the normalised values 0.10, 0.15, up to 0.85, so each knob has its
    // own value. All are set before any is read, so a slider reading another knob's parameter
    // shows that other value.
    for (int i = 0; i < 16; ++i)
    {
        auto& target = parameter ("knob" + juce::String (i + 1));
        target.setValueNotifyingHost (0.1f + 0.05f * (float) i);
    }

    for (int i = 0; i < 16; ++i)
    {
        const auto id = "knob" + juce::String (i + 1);
        auto& target = parameter (id);
        // The slider shows plain units, so the normalised value is turned back into plain units
        // through the parameter's own range before the two are compared. Slider i has to be bound
        // to knob i+1.
        EXPECT_FLOAT_EQ ((float) slider (i).getValue(), target.convertFrom0to1 (target.getValue())) << id;
    }
}

TEST_F (EditorWiring, DraggingAKnobMovesItsParameter)
{
    open();
    // Slider 4 is lowGain. The drag goes straight up from the knob's centre at (50, 50) to (50,
    // 0), and the down position is passed as the drag's origin.
    auto& knob = slider (4);
    knob.mouseDown (mouseEventOn (knob, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
    knob.mouseDrag (mouseEventOn (knob, { 50.0f, 0.0f }, { 50.0f, 50.0f }));
    knob.mouseUp (mouseEventOn (knob, { 50.0f, 0.0f }, { 50.0f, 50.0f }));

    // An upward drag of 50 pixels is a fifth of the 250 that sweep the whole travel.
    EXPECT_NEAR (plainValue (ParameterIds::lowGain), 4.0f, 0.11f);
}

TEST_F (EditorWiring, TheOversamplingBoxAndTheOsParameterFollowEachOther)
{
    open();
    auto& oversampling = childAt<juce::ComboBox> (Stack::oversamplingBox);
    EXPECT_EQ (oversampling.getText(), "off");

    // Walks the choices from last to first, so each host move changes the box, starting from off.
    // The last step, index 0, brings it back to off.
    for (int index = 3; index >= 0; --index)
    {
        setFromHost (ParameterIds::oversampling, (float) index);
        EXPECT_EQ (oversampling.getText(), processor.oversamplingChoices[index]);
    }

    // Combo item IDs start at 1 while the choice parameter's plain value starts at 0. So ID 3 is
    // the third choice, 4x, which is plain value 2.
    oversampling.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (oversampling.getText(), "4x");
    EXPECT_EQ (plainValue (ParameterIds::oversampling), 2.0f);
}

struct GlowCase
{
    float drive;
    int frame;
};

// Which frame of the glow strip the glow shows, told by comparing it with every frame.
int frameShownBy (juce::Component& glow)
{
    // Renders the glow and compares its pixels with each frame of the strip, drawn at scale 1. A
    // result of -1 means no frame matched, and it fails every case.
    const auto shown = PictureTestHelpers::render (glow);

    for (int frame = 0; frame < artwork::stripFrames; ++frame)
        if (PictureTestHelpers::samePixels (shown, artwork::drawFrame (artwork::Picture::driveGlow, frame, 1.0f, 1.0f)))
            return frame;
    return -1;
}

TEST_F (EditorWiring, TheGlowFollowsTheDriveKnobLinearly)
{
    // The frame is (drive − 1) × 128. So 1.25 gives 32, 1.5 gives 64, 2.0 gives 128, and 1.01
    // gives 1.28, which shows as frame 1. The cases are out of order, so each one moves the glow.
    const GlowCase cases[] = { { 1.0f, 0 }, { 1.5f, 64 }, { 1.25f, 32 }, { 2.0f, 128 }, { 1.01f, 1 } };

    open();
    for (const auto& c : cases)
    {
        setFromHost (ParameterIds::driveAmount, c.drive);
        EXPECT_EQ (frameShownBy (childAt<FilmStripDisplay> (Stack::driveGlow)), c.frame) << c.drive;
    }
}

class EditorPresetButtons : public EditorWiring
{
protected:
    // Both presets are written before any editor opens, so the box that open() builds lists them.
    EditorPresetButtons()
    {
        makePreset ("A.rcp", 3.0f);
        makePreset ("B.rcp", 6.0f);
    }

    PresetBox& presetBox() { return childAt<PresetBox> (Stack::presetBox); }

    // Takes a bare component so it can be handed whatever childAtCanvasPoint found. ASSERT_NE
    // returns only from this helper, so the test goes on after a failed cast.
    void click (juce::Component* target)
    {
        auto* button = dynamic_cast<juce::Button*> (target);
        ASSERT_NE (button, nullptr);
        button->triggerClick();
        deliverPendingMessages();
    }
};

struct SteppingCase
{
    juce::Point<float> canvasPoint;
    int selectedBefore;
    int selectedAfter;
};

// The menu lists A, B and Default; the previous and next buttons overlap, and a click where they
// do belongs to next.
TEST_F (EditorPresetButtons, PreviousAndNextStepThroughThePresetsWrappingAround)
{
    // The box lists A, B and Default in that order. The point at x 672 hits next: from 0 it goes
    // to 1, and from 2 it wraps to 0. The point at x 652 hits previous: from 0 it wraps to 2, and
    // from 2 it goes to 1.
    const SteppingCase cases[] = {
        { { 672, 520 }, 0, 1 },
        { { 672, 520 }, 2, 0 },
        { { 652, 520 }, 0, 2 },
        { { 652, 520 }, 2, 1 },
    };

    open();
    ASSERT_EQ (presetBox().getNumItems(), 3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.canvasPoint.toString() + " from " + juce::String (c.selectedBefore));
        // The selection is made with an async notification and then delivered, so the chosen
        // preset is loaded before the click.
        presetBox().setSelectedItemIndex (c.selectedBefore, juce::sendNotificationAsync);
        deliverPendingMessages();

        click (childAtCanvasPoint (c.canvasPoint));
        EXPECT_EQ (presetBox().getSelectedItemIndex(), c.selectedAfter);
        // The processor's current preset has to match the box's text, which shows that stepping
        // loads the preset and does not only move the selection.
        EXPECT_EQ (currentPreset(), presetBox().getItemText (c.selectedAfter));
    }
}

TEST_F (EditorPresetButtons, SaveAsksWhereAndListsTheNewPreset)
{
    open();
    click (&childNamed ("Save Button"));
    // Save opens the chooser instead of writing at once. choose() then answers the open chooser
    // with a file in the preset folder.
    ASSERT_TRUE (chooser->isOpen());

    chooser->choose (presetFile ("Mine.rcp"));
    deliverPendingMessages();

    EXPECT_TRUE (presetFile ("Mine.rcp").existsAsFile());
    // Four items now: A, B, Default and the new preset, which is selected.
    EXPECT_EQ (presetBox().getNumItems(), 4);
    EXPECT_EQ (presetBox().getText(), "Mine");
}

TEST_F (EditorPresetButtons, DeleteRemovesTheSelectedPresetWithoutAsking)
{
    open();
    // Index 1 is B.
    presetBox().setSelectedItemIndex (1, juce::sendNotificationAsync);
    deliverPendingMessages();
    ASSERT_EQ (presetBox().getText(), "B");

    click (&childNamed ("Delete Button"));

    // Delete opens no chooser and removes the file at once. A's file is checked as well, so
    // deleting the wrong preset would show.
    EXPECT_FALSE (chooser->isOpen());
    EXPECT_FALSE (presetFile ("B.rcp").exists());
    EXPECT_TRUE (presetFile ("A.rcp").existsAsFile());
    EXPECT_EQ (presetBox().getNumItems(), 2);
}
} // namespace

TEST_F (EditorWiring, TheMakersNameTellsTheVersionOnHover)
{
    open();
    auto* mark = dynamic_cast<juce::SettableTooltipClient*> (editor->getChildComponent (Stack::makersMark));
    ASSERT_NE (mark, nullptr);
    EXPECT_EQ (mark->getTooltip(), juce::String ("Sombrix2 ") + JucePlugin_VersionString);
    // getBounds leaves out the component's transform, so the expected rectangle is in canvas
    // units.
    EXPECT_EQ (editor->getChildComponent (Stack::makersMark)->getBounds(), juce::Rectangle<int> (860, 30, 200, 18));
}
