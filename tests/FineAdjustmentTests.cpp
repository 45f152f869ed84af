// Fine adjustment: Shift slows a drag ten times; the wheel and the arrow keys move a knob by a
// step (a fiftieth of its travel, at least its resolution), a tenth of that with Shift, each one
// step of the history; Tab goes through the controls in reading order.
#include "EditorTestSupport.h"

#include <utility>
#include <vector>

namespace
{
juce::MouseEvent eventOn (juce::Component& knob,
                          juce::Point<float> position,
                          juce::Point<float> downPosition,
                          juce::ModifierKeys modifiers)
{
    return mouseEventOn (knob, position, downPosition, 1, modifiers);
}

// A drag from the knob's middle, so far up from where it was pressed.
juce::MouseEvent dragEvent (juce::Component& knob, float pixelsUp, bool shift)
{
    const auto modifiers = juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0);
    return eventOn (knob, { 50.0f, 50.0f - pixelsUp }, { 50.0f, 50.0f }, modifiers);
}

class FineAdjustment : public EditorTest
{
protected:
    void wheel (int sliderIndex, float deltaY, bool shift)
    {
        auto& knob = slider (sliderIndex);
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        const juce::Point<float> over (10.0f, 10.0f);
        knob.mouseWheelMove (eventOn (knob, over, over, shift ? juce::ModifierKeys::shiftModifier : 0), details);
    }
};

struct DragCase
{
    std::vector<std::pair<float, bool>> moves; // pixels up so far, Shift held
    float lowGain;
};

TEST_F (FineAdjustment, ShiftMakesADragTenTimesSlowerFromWhereverItIsPressed)
{
    // 250 pixels sweep the 20 dB of the gain knob.
    const DragCase cases[] = {
        { { { 50.0f, false } }, 4.0f },
        { { { 50.0f, true } }, 0.4f },
        { { { 25.0f, false }, { 50.0f, true } }, 2.2f },
        { { { 25.0f, true }, { 50.0f, false } }, 2.2f },
    };

    open();
    for (const auto& c : cases)
    {
        setParameter (ParameterIds::lowGain, 0.0f);
        auto& knob = slider (4);
        knob.mouseDown (mouseEventOn (knob, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
        for (const auto& [pixelsUp, shift] : c.moves)
            knob.mouseDrag (dragEvent (knob, pixelsUp, shift));
        knob.mouseUp (dragEvent (knob, c.moves.back().first, c.moves.back().second));
        EXPECT_NEAR (plainValue (ParameterIds::lowGain), c.lowGain, 0.051f) << c.moves.size();
    }
}

struct StepCase
{
    int slider;
    const char* parameterId;
    float from;
    float up, fineUp; // after a step up, and after a fine step up from `from`
};

const StepCase stepCases[] = {
    { 4, ParameterIds::lowGain, 0.0f, 0.4f, 0.1f },                // 20 dB: 0.4, fine 0.04 -> 0.1
    { 2, ParameterIds::highFrequency, 1000.0f, 1140.0f, 1014.0f }, // 7000 Hz
    { 8, ParameterIds::lowQ, 1.0f, 1.036f, 1.004f },               // 1.8, resolution 0.001
    { 14, ParameterIds::mix, 50.0f, 52.0f, 50.2f },
    { 11, ParameterIds::lowCutFrequency, 30.0f, 31.0f, 31.0f }, // 50 Hz in 1 Hz steps
};

TEST_F (FineAdjustment, AWheelNotchMovesOneStepAndATenthWithShift)
{
    open();
    for (const auto& c : stepCases)
    {
        SCOPED_TRACE (c.parameterId);
        setParameter (c.parameterId, c.from);
        wheel (c.slider, 0.14f, false);
        EXPECT_NEAR (plainValue (c.parameterId), c.up, 1e-3f);
        wheel (c.slider, -0.14f, false);
        EXPECT_NEAR (plainValue (c.parameterId), c.from, 1e-3f);
        wheel (c.slider, 0.14f, true);
        EXPECT_NEAR (plainValue (c.parameterId), c.fineUp, 1e-3f);
    }
}

TEST_F (FineAdjustment, ArrowKeysMoveTheKnobByTheSameStepsEachOneStepOfTheHistory)
{
    open();
    for (const auto& c : stepCases)
    {
        SCOPED_TRACE (c.parameterId);
        setParameter (c.parameterId, c.from);
        processor.editHistory->clear();
        auto& knob = slider (c.slider);
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        EXPECT_NEAR (plainValue (c.parameterId), c.up, 1e-3f);
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
        EXPECT_NEAR (plainValue (c.parameterId), c.from, 1e-3f);
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_NEAR (plainValue (c.parameterId), c.fineUp, 1e-3f);

        EXPECT_TRUE (processor.editHistory->undo());
        EXPECT_NEAR (plainValue (c.parameterId), c.from, 1e-3f);
        EXPECT_TRUE (processor.editHistory->undo());
        EXPECT_NEAR (plainValue (c.parameterId), c.up, 1e-3f);
    }
}

TEST_F (FineAdjustment, TabGoesThroughTheControlsInReadingOrder)
{
    open();
    const auto order = editor->createKeyboardFocusTraverser()->getAllComponents (editor.get());

    // Knobs by their index, switches and keys by name, the two boxes by their place.
    juce::StringArray names;
    for (auto* component : order)
    {
        const auto index = editor->getIndexOfChildComponent (component);
        names.add (index < 16                        ? "knob" + juce::String (index + 1)
                   : index == Stack::presetBox       ? "presets"
                   : index == Stack::oversamplingBox ? "oversampling"
                                                     : component->getName());
    }
    const juce::StringArray expected{ "poweR Button",
                                      "dswitcH Button",
                                      "knob16",
                                      "drivetype Button",
                                      "prePost Button",
                                      "knob13",
                                      "knob14",
                                      "knob15",
                                      "lswitcH Button",
                                      "knob1",
                                      "knob5",
                                      "knob9",
                                      "mswitcH Button",
                                      "knob2",
                                      "knob6",
                                      "knob10",
                                      "hswitcH Button",
                                      "knob3",
                                      "knob7",
                                      "knob11",
                                      "aswitcH Button",
                                      "knob4",
                                      "knob8",
                                      "lcutswitcH Button",
                                      "knob12",
                                      "Undo Button",
                                      "Redo Button",
                                      "A Button",
                                      "B Button",
                                      "Copy To Other Slot Button",
                                      "Copy Settings Button",
                                      "Paste Settings Button",
                                      "presets",
                                      "Previous Preset Button",
                                      "Next Preset Button",
                                      "Save Button",
                                      "Delete Button",
                                      "oversampling" };
    EXPECT_EQ (names.joinIntoString (", "), expected.joinIntoString (", "));
}
} // namespace

namespace
{
// Keyboard focus needs a window on the screen, which this framework build cannot open under Xvfb;
// the mark is checked as the editor paints it over the control that has the focus.
TEST_F (FineAdjustment, TheFocusMarkIsAnAmberFrameJustOutsideTheControl)
{
    open();
    for (const auto index : { 4, Stack::firstSwitch + 4, Stack::presetBox })
    {
        SCOPED_TRACE (index);
        auto& control = *editor->getChildComponent (index);
        const auto plain = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        auto marked = plain.createCopy();
        {
            juce::Graphics g (marked);
            RodarororAudioProcessorEditor::paintFocusMark (g, control);
        }

        const auto scale = (float) editor->getWidth() / 1100.0f;
        // The frame runs 2 canvas pixels outside the control; its smoothed edges reach a pixel
        // further either way.
        const auto band =
            (control.getBounds().toFloat().expanded (4.0f) * scale).getSmallestIntegerContainer().expanded (1);
        const auto inner = (control.getBounds().toFloat() * scale).toNearestInt().reduced (1);
        int amberOnTheFrame = 0, changedElsewhere = 0;
        for (int y = 0; y < marked.getHeight(); ++y)
            for (int x = 0; x < marked.getWidth(); ++x)
            {
                const auto after = marked.getPixelAt (x, y);
                if (after == plain.getPixelAt (x, y))
                    continue;
                const auto onFrame = band.contains (x, y) && !inner.contains (x, y);
                const auto amber = after.getRed() > after.getBlue() + 60 && after.getGreen() > after.getBlue();
                amberOnTheFrame += onFrame && amber ? 1 : 0;
                changedElsewhere += onFrame ? 0 : 1;
            }
        EXPECT_GT (amberOnTheFrame, band.getWidth() + band.getHeight());
        EXPECT_EQ (changedElsewhere, 0);
    }
}
} // namespace
