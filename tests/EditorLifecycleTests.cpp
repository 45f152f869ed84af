// The host opens and closes the window any number of times on one processor: every window is
// built afresh, shows the processor's settings and takes all its parts with it when it goes.
#include "EditorTestSupport.h"

#include "ParameterIds.h"

#include <vector>

namespace
{
class EditorLifecycle : public EditorTest
{
protected:
    std::vector<juce::Component::SafePointer<juce::Component>> everyChild()
    {
        std::vector<juce::Component::SafePointer<juce::Component>> children;
        for (auto* child : editor->getChildren())
            children.emplace_back (child);
        return children;
    }

    static int numAlive (const std::vector<juce::Component::SafePointer<juce::Component>>& components)
    {
        return (int) std::count_if (
            components.begin(), components.end(), [] (const auto& component) { return component != nullptr; });
    }
};

TEST_F (EditorLifecycle, OpeningAndClosingManyTimesLeavesNothingBehind)
{
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        open();
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        const auto children = everyChild();
        ASSERT_EQ (numAlive (children), Stack::numChildren);

        slider (round % 16).mouseEnter (mouseEventOn (slider (round % 16)));
        close();

        EXPECT_EQ (numAlive (children), 0);
    }

    // No closed window still listens: with none open, nothing marks the preset as modified.
    setParameter (ParameterIds::inputGain, 5.0f);
    setParameter (ParameterIds::oversampling, 2.0f);
    writeParametersToTree();
    deliverPendingMessages();
    EXPECT_FALSE (isModified());
}

TEST_F (EditorLifecycle, AReopenedWindowShowsWhatChangedWhileItWasClosed)
{
    open();
    close();

    setParameter (ParameterIds::lowGain, -4.0f);
    setParameter (ParameterIds::driveOn, 1.0f);
    setParameter (ParameterIds::oversampling, 3.0f);

    open();
    EXPECT_FLOAT_EQ ((float) slider (4).getValue(), -4.0f);
    EXPECT_TRUE (childNamed ("dswitcH Button").getToggleState());
    EXPECT_EQ (childAt<juce::ComboBox> (Stack::oversamplingBox).getText(), "8x");
}

TEST_F (EditorLifecycle, AWindowOpensWithoutTouchingAnyParameter)
{
    setParameter (ParameterIds::power, 0.0f);
    setParameter (ParameterIds::lowOn, 0.0f);
    processor.valueTreeState->copyState();
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    open();
    writeParametersToTree();
    juce::MemoryBlock after;
    processor.getStateInformation (after);

    EXPECT_EQ (before, after);
    EXPECT_FALSE (childNamed ("poweR Button").getToggleState());
    EXPECT_FALSE (childNamed ("lswitcH Button").getToggleState());
}

struct BubbleCase
{
    bool insideHostWindow;
    bool fadingOut;
};

// The bubble lives in the outermost component, which is the host's window when there is one;
// closing takes it, and any fade-out still running, away from there.
TEST_F (EditorLifecycle, ClosingWithAValueBubbleShownTakesTheBubbleAlong)
{
    const BubbleCase cases[] = { { false, false }, { true, false }, { true, true }, { false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.insideHostWindow ? "in a window" : "alone") +
                      (c.fadingOut ? ", fading out" : ", shown"));
        juce::Component hostWindow;
        hostWindow.setSize (1700, 900);

        open();
        if (c.insideHostWindow)
            hostWindow.addAndMakeVisible (*editor);

        auto& knob = childAt<FadeinPopupSlider> (Stack::firstSlider + 15);
        knob.mouseEnter (mouseEventOn (knob));
        auto& outermost = c.insideHostWindow ? hostWindow : static_cast<juce::Component&> (*editor);
        ASSERT_EQ (knob.popup.getParentComponent(), &outermost);

        if (c.fadingOut)
            knob.mouseExit (mouseEventOn (knob));

        close();
        EXPECT_EQ (hostWindow.getNumChildComponents(), 0);
    }
}
} // namespace
