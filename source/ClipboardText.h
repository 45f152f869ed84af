#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The clipboard's text for a paste. On X11 the framework's own reader takes only what the owner
// hands over in one piece: a text large enough for the owner to send in increments (the INCR
// protocol) comes back empty, and the framework then reads the PRIMARY selection instead,
// whatever happens to be selected somewhere. This reads the CLIPBOARD selection alone, in one
// piece or in increments, or says why it could not.
namespace clipboardtext
{
struct Reading
{
    juce::String text;
    // Empty when the clipboard's text was read whole (or it holds none).
    juce::String problem;
};

// A paste never needs more; a larger text is refused before it is taken.
constexpr size_t maximumBytes = 4 * 1024 * 1024;

Reading read();
} // namespace clipboardtext
