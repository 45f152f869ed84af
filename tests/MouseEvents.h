#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A pointer event on a component, at a position in its own coordinates, as a mouse would deliver
// it; a drag carries where it started.
inline juce::MouseEvent mouseEventOn (juce::Component& component,
                                      juce::Point<float> position = {},
                                      juce::Point<float> downPosition = {},
                                      int numberOfClicks = 1,
                                      juce::ModifierKeys modifiers = {})
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &component,
                             &component,
                             juce::Time(),
                             downPosition,
                             juce::Time(),
                             numberOfClicks,
                             position != downPosition);
}
