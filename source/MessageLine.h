#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The line at the top of the faceplate where the editor says what it did or could not do. A
// message goes after a while, so that an old one is not taken for news of the latest action. A
// message that is short for a longer report (every problem of a paste) shows the whole of it in a
// tooltip while the pointer rests on it.
class MessageLine final : public juce::Label, public juce::Timer
{
public:
    MessageLine();

    void show (const juce::String& message, const juce::String& wholeReport = {});

    // Long enough to read a message twice.
    static constexpr int showMilliseconds = 8000;

    // The time is up: the message goes.
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageLine)
};
