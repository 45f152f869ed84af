#pragma once

#include <juce_core/juce_core.h>

// What the LV2 tells hosts of each parameter's control port beyond what the parameter itself says
// (its name, range, default and steps): the port's symbol, its unit and its scale, and the class
// the plug-in is filed under.
namespace lv2ports
{
// A parameter ID as an LV2 symbol: every character that may not stand in a C identifier becomes
// '_', and so does a leading digit. Hosts keep port values in sessions and presets by symbol:
// never change this rule.
juce::String symbolFor (const juce::String& parameterId);

struct Hints
{
    const char* unit = nullptr; // a units: term, or none
    bool logarithmic = false;
};

Hints hintsFor (const juce::String& parameterId);

inline constexpr auto pluginClass = "lv2:EQPlugin";

// A value as Turtle reads it back to the same float, always with a decimal point or an exponent.
juce::String turtleNumber (float value);

// The ends of a port's range. A host that shows a value in decimals and checks what it reads back,
// as a double, against the range (Audacity) must find the end's own decimals inside: an end that
// binary cannot hold exactly (0.2) moves out to the next float, or a control left at that end
// could not be applied.
juce::String turtleMinimum (float value);
juce::String turtleMaximum (float value);
} // namespace lv2ports
