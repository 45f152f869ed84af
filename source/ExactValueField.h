#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small text field a right-click on a knob opens over it: it shows the parameter's value,
// and Enter sets what was typed ("110", "1.2k", "-3.5 dB", "8x"), clamped to the range, through
// the knob, so that the host hears one gesture. Text that is no value of the parameter changes
// nothing: the field stays open for another try and onNoValue tells why; Escape or a click
// elsewhere closes it unchanged.
class ExactValueField final : public juce::TextEditor
{
public:
    ExactValueField();

    // Opens over `knob`, which shows `parameter`, within the same parent and transform.
    void open (juce::Slider& knob, const juce::RangedAudioParameter& parameter);
    void close();

    bool isOpenFor (const juce::Slider& knob) const { return isVisible() && target == &knob; }

    // Told, with the parameter's name, why the text typed is no value.
    std::function<void (const juce::String& problem)> onNoValue;

    // Canvas pixels: wide enough for "16000 Hz" in the display face.
    static constexpr int width = 76, height = 24;

private:
    void commit();

    juce::Component::SafePointer<juce::Slider> target;
    const juce::RangedAudioParameter* parameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExactValueField)
};
