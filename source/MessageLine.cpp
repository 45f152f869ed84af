#include "MessageLine.h"

MessageLine::MessageLine()
    : juce::Label ("Message Line")
{
    setInterceptsMouseClicks (false, false);
}

void MessageLine::show (const juce::String& message, const juce::String& wholeReport)
{
    setText (message, juce::dontSendNotification);
    setTooltip (wholeReport);
    // Only a message with more to tell takes the pointer, so that the tooltip window finds it.
    setInterceptsMouseClicks (wholeReport.isNotEmpty(), false);
    startTimer (showMilliseconds);
}

void MessageLine::timerCallback()
{
    stopTimer();
    setText ({}, juce::dontSendNotification);
    setTooltip ({});
    setInterceptsMouseClicks (false, false);
}
