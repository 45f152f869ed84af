#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// Starting points for the jobs this equaliser is bought for, written as ordinary preset files into
// a new preset folder. Each names only what differs from a fresh instance.
namespace factorypresets
{
struct Preset
{
    const char* name;
    std::vector<std::pair<const char*, float>> values; // parameter ID, plain value in its units
};

const std::vector<Preset>& bank();

// `defaultState` (a fresh instance's state tree) carrying the preset's values as the parameters
// would hold them once set: clamped to the range and snapped to the step, as a saved preset
// stores them.
juce::ValueTree
stateOf (const Preset& preset, const juce::ValueTree& defaultState, juce::AudioProcessorValueTreeState& parameters);
} // namespace factorypresets
