#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// A slider that shows its value text in a bubble to its right while the pointer is over it. The
// bubble lives in the window's outermost component, so that it can lie over any other control
// and is not clipped by the slider's own bounds.
class FadeinPopupSlider : public juce::Slider
{
public:
    FadeinPopupSlider (juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition textBoxPosition);
    ~FadeinPopupSlider() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    // A right-click or Ctrl+click asks for the exact-value field (onExactValueRequested) instead
    // of starting a drag. Shift while dragging moves the value ten times slower.
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    // The wheel and the arrow keys move the value by one step, a fiftieth of the travel, or by a
    // tenth of that with Shift; always by at least the parameter's resolution. Steps that follow
    // each other without a pause are one sweep: one gesture for the host, one step to undo, as a
    // drag over the same distance would be.
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;

    // Ends the sweep under way, if any, as a pause would: before anything else changes the
    // value (a drag, undo, the window closing).
    void endSweep();
    bool isSweeping() const noexcept { return sweep.has_value(); }

    // A pause of this long between two steps ends the sweep.
    static constexpr int sweepPauseMilliseconds = 400;

    // Restarted by every step; when it runs out, the sweep ends.
    class SweepPause final : public juce::Timer
    {
    public:
        explicit SweepPause (FadeinPopupSlider& sliderToWatch)
            : slider (sliderToWatch)
        {
        }
        void timerCallback() override { slider.endSweep(); }

    private:
        FadeinPopupSlider& slider;
    };

    std::function<void()> onExactValueRequested;

    static constexpr double stepsOverTheTravel = 50.0;
    static constexpr double fineStepDivision = 10.0;
    static constexpr float fineDragDivision = 10.0f;

    class NumberPopup : public juce::BubbleComponent, public juce::Slider::Listener
    {
    public:
        explicit NumberPopup (juce::Slider& sliderToShow);
        ~NumberPopup() override;

        void getContentSize (int& width, int& height) override;
        void paintContent (juce::Graphics& g, int width, int height) override;

        void sliderValueChanged (juce::Slider* slider) override;
        void sliderDragStarted (juce::Slider*) override {}
        void sliderDragEnded (juce::Slider*) override {}

        juce::ComponentAnimator animator;

    private:
        juce::Slider& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberPopup)
    };

    static constexpr int fadeMilliseconds = 200;
    static constexpr int bubbleDistance = 15;
    static constexpr int arrowLength = 10;

    NumberPopup popup;
    SweepPause sweepPause{ *this };

private:
    // Moves the value by `steps` steps (fine steps with `fine`) within the sweep under way, or
    // starts one.
    void step (double steps, bool fine);

    // Where the drag would be had every move made with Shift been a tenth as long.
    juce::Point<float> lastDragPosition, slowedDragPosition;
    // A press that opened the exact-value field: its drag and release are not the slider's.
    bool pressOpenedExactValue = false;
    // The gesture that holds a sweep of steps together, open from its first step to its end.
    std::optional<ScopedDragNotification> sweep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeinPopupSlider)
};
