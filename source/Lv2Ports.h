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
} // namespace lv2ports
