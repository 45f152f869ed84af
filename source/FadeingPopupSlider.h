#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider that shows its value text in a bubble to its right while the pointer is over it. The
// bubble lives in the window's outermost component, so that it can lie over any other control
// and is not clipped by the slider's own bounds.
class FadeinPopupSlider : public juce::Slider
{
public:
    FadeinPopupSlider (juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition textBoxPosition);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeinPopupSlider)
};
