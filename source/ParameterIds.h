#pragma once

#include <juce_core/juce_core.h>

// The IDs under which hosts store automation and projects store values. They are part of the
// saved-state format: never rename one.
namespace ParameterIds
{
inline constexpr auto inputGain = "knob13";
inline constexpr auto outputGain = "knob14";
inline constexpr auto mix = "knob15";
inline constexpr auto lowFrequency = "knob1";
inline constexpr auto midFrequency = "knob2";
inline constexpr auto highFrequency = "knob3";
inline constexpr auto airFrequency = "knob4";
inline constexpr auto lowGain = "knob5";
inline constexpr auto midGain = "knob6";
inline constexpr auto highGain = "knob7";
inline constexpr auto airGain = "knob8";
inline constexpr auto lowQ = "knob9";
inline constexpr auto midQ = "knob10";
inline constexpr auto highQ = "knob11";
inline constexpr auto lowCutFrequency = "knob12";
inline constexpr auto driveAmount = "knob16";

inline constexpr auto power = "poweR power";
inline constexpr auto driveType = "driveType power";
inline constexpr auto drivePostEq = "prePost power";
inline constexpr auto driveOn = "dswitcH power";
inline constexpr auto lowCutOn = "lcutswitcH power";
inline constexpr auto lowOn = "lswitcH power";
inline constexpr auto midOn = "mswitcH power";
inline constexpr auto highOn = "hswitcH power";
inline constexpr auto airOn = "aswitcH power";

inline constexpr auto oversampling = "os";

// What a parameter measures: the unit its plain values are in, which texts may carry and hosts
// show. Every frequency is set on a logarithmic scale.
enum class Unit
{
    hertz,
    decibels,
    percent,
    none
};

inline Unit unitOf (const juce::String& parameterId)
{
    for (const auto* frequency : { lowFrequency, midFrequency, highFrequency, airFrequency, lowCutFrequency })
        if (parameterId == frequency)
            return Unit::hertz;
    for (const auto* gain : { lowGain, midGain, highGain, airGain, inputGain, outputGain })
        if (parameterId == gain)
            return Unit::decibels;
    return parameterId == mix ? Unit::percent : Unit::none;
}
} // namespace ParameterIds
