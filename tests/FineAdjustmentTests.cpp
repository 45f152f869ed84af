// Fine adjustment: Shift slows a drag ten times; the wheel and the arrow keys move a knob by a
// step (a fiftieth of its travel, at least its resolution), a tenth of that with Shift; steps
// without a pause between them are one sweep, one gesture for the host and one step of the
// history; Tab goes through the controls in reading order.
#include "EditorTestSupport.h"
#include "PictureTestHelpers.h"

#include <cstdlib>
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
    FadeinPopupSlider& fadeinSlider (int index) { return childAt<FadeinPopupSlider> (Stack::firstSlider + index); }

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

TEST_F (FineAdjustment, ArrowKeysMoveTheKnobByTheSameStepsEachAfterAPauseOneStepOfTheHistory)
{
    open();
    for (const auto& c : stepCases)
    {
        SCOPED_TRACE (c.parameterId);
        setParameter (c.parameterId, c.from);
        processor.editHistory->clear();
        auto& knob = fadeinSlider (c.slider);
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        EXPECT_NEAR (plainValue (c.parameterId), c.up, 1e-3f);
        knob.sweepPause.timerCallback();
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
        EXPECT_NEAR (plainValue (c.parameterId), c.from, 1e-3f);
        knob.sweepPause.timerCallback();
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_NEAR (plainValue (c.parameterId), c.fineUp, 1e-3f);
        knob.sweepPause.timerCallback();

        EXPECT_TRUE (processor.editHistory->undo());
        EXPECT_NEAR (plainValue (c.parameterId), c.from, 1e-3f);
        EXPECT_TRUE (processor.editHistory->undo());
        EXPECT_NEAR (plainValue (c.parameterId), c.up, 1e-3f);
    }
}

// What the host hears of one parameter: its gestures and the values it was told of.
struct HostGestures final : juce::AudioProcessorListener
{
    explicit HostGestures (int parameterToWatch)
        : watched (parameterToWatch)
    {
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        changesOutsideAGesture += index == watched && open == 0 ? 1 : 0;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            ++open, ++begun;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            --open;
    }
    const int watched;
    int begun = 0, open = 0, changesOutsideAGesture = 0;
};

enum class Input
{
    wheelUp,
    wheelDown,
    keyUp,
    keyDown,
    pause
};

struct SweepCase
{
    const char* name;
    std::vector<Input> inputs;
    int steps; // of the history, and gestures the host hears
};

TEST_F (FineAdjustment, StepsWithoutAPauseAreOneSweepOneGestureAndOneStepOfTheHistory)
{
    const SweepCase cases[] = {
        { "one notch", { Input::wheelUp }, 1 },
        { "a wheel sweep",
          { Input::wheelUp, Input::wheelUp, Input::wheelUp, Input::wheelUp, Input::wheelUp, Input::wheelUp },
          1 },
        { "a key held down", { Input::keyUp, Input::keyUp, Input::keyUp, Input::keyUp }, 1 },
        { "keys and wheel together",
          { Input::keyUp, Input::wheelUp, Input::keyUp, Input::wheelDown, Input::wheelUp },
          1 },
        { "two sweeps with a pause between",
          { Input::wheelUp, Input::wheelUp, Input::pause, Input::wheelDown, Input::keyDown, Input::keyDown },
          2 },
        { "three with two pauses", { Input::keyUp, Input::pause, Input::keyUp, Input::pause, Input::wheelUp }, 3 },
        { "a sweep back to where it began", { Input::wheelUp, Input::wheelUp, Input::wheelDown, Input::wheelDown }, 0 },
    };

    open();
    const auto parameterIndex = processor.valueTreeState->getParameter (ParameterIds::lowGain)->getParameterIndex();
    auto& knob = fadeinSlider (4);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParameter (ParameterIds::lowGain, 0.0f);
        processor.editHistory->clear();
        HostGestures host (parameterIndex);
        processor.addListener (&host);

        std::vector<float> valuesAtPauses{ 0.0f };
        for (const auto input : c.inputs)
        {
            switch (input)
            {
                case Input::wheelUp:
                case Input::wheelDown:
                    wheel (4, input == Input::wheelUp ? 0.14f : -0.14f, false);
                    break;
                case Input::keyUp:
                case Input::keyDown:
                    EXPECT_TRUE (knob.keyPressed (input == Input::keyUp ? juce::KeyPress (juce::KeyPress::upKey)
                                                                        : juce::KeyPress (juce::KeyPress::downKey)));
                    break;
                case Input::pause:
                    // The pause is short: no longer than a person takes between two notches.
                    EXPECT_TRUE (knob.sweepPause.isTimerRunning());
                    EXPECT_LE (knob.sweepPause.getTimerInterval(), 500);
                    knob.sweepPause.timerCallback();
                    valuesAtPauses.push_back (plainValue (ParameterIds::lowGain));
                    break;
            }
        }
        // While the sweep lasts the host is inside its gesture, and the history has no step yet.
        EXPECT_TRUE (knob.isSweeping());
        EXPECT_EQ (host.open, 1);
        knob.sweepPause.timerCallback();
        EXPECT_FALSE (knob.isSweeping());
        EXPECT_FALSE (knob.sweepPause.isTimerRunning());
        processor.removeListener (&host);

        EXPECT_EQ (host.open, 0);
        EXPECT_EQ (host.begun, (int) valuesAtPauses.size());
        EXPECT_EQ (host.changesOutsideAGesture, 0);

        int undone = 0;
        while (processor.editHistory->undo())
        {
            ++undone;
            EXPECT_NEAR (
                plainValue (ParameterIds::lowGain), valuesAtPauses[valuesAtPauses.size() - (size_t) undone], 1e-4f);
        }
        EXPECT_EQ (undone, c.steps);
        EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 0.0f);
    }
}

TEST_F (FineAdjustment, UndoADragOrClosingTheWindowEndsTheSweepFirst)
{
    open();
    auto& knob = fadeinSlider (4);

    // Ctrl+Z while the wheel sweeps takes the sweep back whole.
    wheel (4, 0.14f, false);
    wheel (4, 0.14f, false);
    ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (knob.isSweeping());
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 0.0f);
    EXPECT_FALSE (processor.editHistory->canUndo());

    // A press to drag ends the sweep before the drag's own gesture starts.
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    knob.mouseDown (mouseEventOn (knob, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
    EXPECT_FALSE (knob.isSweeping());
    knob.mouseUp (mouseEventOn (knob, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
    EXPECT_TRUE (processor.editHistory->undo());
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 0.0f);

    // The window closing mid-sweep still closes the host's gesture and keeps the step.
    const auto parameterIndex = processor.valueTreeState->getParameter (ParameterIds::lowGain)->getParameterIndex();
    HostGestures host (parameterIndex);
    processor.addListener (&host);
    wheel (4, 0.14f, false);
    close();
    processor.removeListener (&host);
    EXPECT_EQ (host.begun, 1);
    EXPECT_EQ (host.open, 0);
    EXPECT_TRUE (processor.editHistory->undo());
    EXPECT_FLOAT_EQ (plainValue (ParameterIds::lowGain), 0.0f);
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
// the mark is checked as the editor paints it over the control it is told has the focus.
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

// Painting part of a window into its buffer rounds its edges' blending a level apart from painting
// it whole; a frame left behind or missing differs by far more.
bool differsVisibly (juce::Colour a, juce::Colour b)
{
    const auto apart = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) > 2; };
    return apart (a.getRed(), b.getRed()) || apart (a.getGreen(), b.getGreen()) || apart (a.getBlue(), b.getBlue());
}

// Tab moves the focus from control to control: a window that keeps its pixels between paints (as a
// screen does; here the window buffered to an image inside a host's component) shows after each
// move exactly the frame that a window painted afresh shows, round the control with the focus and
// nowhere else.
TEST_F (FineAdjustment, AfterEachTabTheWindowShowsOneFrameRoundTheFocusedControl)
{
    open();
    juce::Component host;
    host.setSize (editor->getWidth(), editor->getHeight());
    host.addAndMakeVisible (*editor);
    editor->setBufferedToImage (true);

    editor->globalFocusChanged (nullptr);
    const auto unmarked = PictureTestHelpers::render (*editor);
    PictureTestHelpers::render (host); // fills the buffer

    auto order = editor->createKeyboardFocusTraverser()->getAllComponents (editor.get());
    order.push_back (order.front()); // and round again to the first
    for (auto* control : order)
    {
        SCOPED_TRACE (editor->getIndexOfChildComponent (control));
        editor->globalFocusChanged (control);
        const auto shown = PictureTestHelpers::render (host);
        const auto fresh = PictureTestHelpers::render (*editor);

        const auto band = RodarororAudioProcessorEditor::focusMarkArea (*control);
        int stale = 0, markedOutsideTheBand = 0, amberInTheBand = 0;
        for (int y = 0; y < fresh.getHeight(); ++y)
            for (int x = 0; x < fresh.getWidth(); ++x)
            {
                const auto pixel = fresh.getPixelAt (x, y);
                stale += differsVisibly (shown.getPixelAt (x, y), pixel) ? 1 : 0;
                if (pixel == unmarked.getPixelAt (x, y))
                    continue;
                markedOutsideTheBand += band.contains (x, y) ? 0 : 1;
                amberInTheBand += pixel.getRed() > pixel.getBlue() + 60 && pixel.getGreen() > pixel.getBlue() ? 1 : 0;
            }
        EXPECT_EQ (stale, 0);
        EXPECT_EQ (markedOutsideTheBand, 0);
        EXPECT_GT (amberInTheBand, band.getWidth() + band.getHeight());
    }

    // Focus leaving for another window takes the frame away.
    juce::Component elsewhere;
    editor->globalFocusChanged (&elsewhere);
    const auto shown = PictureTestHelpers::render (host);
    int stillMarked = 0;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            stillMarked += differsVisibly (shown.getPixelAt (x, y), unmarked.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_EQ (stillMarked, 0);

    editor->setBufferedToImage (false);
    host.removeChildComponent (editor.get());
}
} // namespace
