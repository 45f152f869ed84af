/*
 * Derives LV2 port metadata from a parameter ID: a symbol by character substitution, unit and
 * scale hints from the parameter's unit, and Turtle literals for values and range ends. Range ends
 * print with turtleNumber, and step one float outward when the printed decimals fall outside the
 * float.
 */
#include "Lv2Ports.h"

#include "ParameterIds.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace lv2ports
{
juce::String symbolFor (const juce::String& parameterId)
{
    juce::String symbol;
    for (const auto character : parameterId)
    {
        // A digit passes only once something precedes it, so "1x" becomes "_x" while "knob1" stays
        // as it is.
        const auto allowed = juce::CharacterFunctions::isLetter (character) || character == '_' ||
                             (juce::CharacterFunctions::isDigit (character) && symbol.isNotEmpty());
        // Letters beyond ASCII also become '_'.
        symbol += juce::String::charToString (allowed && character < 128 ? character : (juce::juce_wchar) '_');
    }
    return symbol;
}

Hints hintsFor (const juce::String& parameterId)
{
    switch (ParameterIds::unitOf (parameterId))
    {
        case ParameterIds::Unit::hertz:
            return { "units:hz", true };
        case ParameterIds::Unit::decibels:
            return { "units:db", false };
        case ParameterIds::Unit::percent:
            return { "units:pc", false };
        case ParameterIds::Unit::none:
            break;
    }
    return {};
}

juce::String turtleNumber (float value)
{
    char text[32]{};
    const auto end = std::to_chars (std::begin (text), std::end (text) - 1, value).ptr;
    const juce::String number (text, (size_t) (end - text));
    // A whole value such as 20 prints as "20" and gets ".0", so Turtle reads a decimal rather than
    // an integer.
    return number.containsAnyOf (".e") ? number : number + ".0";
}

namespace
{
    juce::String turtleBound (float value, float outwards)
    {
        const auto text = turtleNumber (value);
        const auto decimals = text.getDoubleValue();
        // Reading back below a minimum, or above a maximum, counts as outside.
        const auto inside = outwards < 0.0f ? decimals >= (double) value : decimals <= (double) value;
        return inside ? text : turtleNumber (std::nextafter (value, outwards));
    }
} // namespace

juce::String turtleMinimum (float value)
{
    return turtleBound (value, -std::numeric_limits<float>::infinity());
}

juce::String turtleMaximum (float value)
{
    return turtleBound (value, std::numeric_limits<float>::infinity());
}
} // namespace lv2ports
