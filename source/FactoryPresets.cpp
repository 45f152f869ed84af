/*
 * Holds the factory presets as short lists of parameter IDs and plain values, and turns one of
 * them into a complete state tree. bank() builds its vector once, on first call, as a
 * function-local static, and returns a reference to that same vector every time. stateOf() takes
 * one of those presets together with a fresh instance's state tree and the parameter set. It
 * copies the tree and overwrites only the entries the preset names, each passed through its
 * parameter's normalisation first, so the result matches what a saved preset would store.
 */
#include "FactoryPresets.h"

#include "ParameterIds.h"

namespace factorypresets
{
namespace
{
    namespace id = ParameterIds;

    // Plain values for switch parameters. The bank also uses `on` for driveType, where it means
    // choice index 1.
    constexpr float on = 1.0f;
    constexpr float off = 0.0f;

    // Oversampling choices by index.
    constexpr float os2x = 1.0f;
    // A choice parameter's plain value is its index, so these pass through convertTo0to1 in
    // stateOf like any other float. 4x is stored as 2.0, not 4.0.
    constexpr float os4x = 2.0f;
    constexpr float os8x = 3.0f;
} // namespace

// Moderate moves, with the output gain set so that each preset plays pink noise at -18 dBFS RMS
// at the input's level (within a tenth of a decibel): switching the power off and on compares
// like with like.
const std::vector<Preset>& bank()
{
    // One band (or stage) a line.
    // clang-format off
    static const std::vector<Preset> presets{
        { "Warm Master",
          { { id::lowCutOn, on }, { id::lowCutFrequency, 30.0f },
            { id::lowFrequency, 80.0f }, { id::lowGain, 1.5f }, { id::lowQ, 0.5f },
            { id::midFrequency, 300.0f }, { id::midGain, -1.0f }, { id::midQ, 0.7f },
            { id::highFrequency, 4000.0f }, { id::highGain, 1.0f }, { id::highQ, 0.5f },
            { id::airFrequency, 12000.0f }, { id::airGain, 1.5f },
            { id::driveOn, on }, { id::driveAmount, 1.2f }, { id::oversampling, os2x },
            { id::outputGain, 0.3f } } },
        { "Gentle Air",
          { { id::lowOn, off }, { id::midOn, off }, { id::highOn, off },
            { id::airFrequency, 12000.0f }, { id::airGain, 3.0f },
            { id::outputGain, -0.3f } } },
        { "Mud Cut",
          { { id::lowCutOn, on }, { id::lowCutFrequency, 40.0f },
            { id::lowOn, off },
            { id::midFrequency, 300.0f }, { id::midGain, -4.0f }, { id::midQ, 1.0f },
            { id::highOn, off }, { id::airOn, off },
            { id::outputGain, 2.1f } } },
        { "Vocal Presence",
          { { id::lowCutOn, on }, { id::lowCutFrequency, 80.0f },
            { id::lowFrequency, 150.0f }, { id::lowGain, -2.0f }, { id::lowQ, 0.7f },
            { id::midFrequency, 350.0f }, { id::midGain, -2.0f }, { id::midQ, 1.0f },
            { id::highFrequency, 3500.0f }, { id::highGain, 3.0f }, { id::highQ, 0.8f },
            { id::airFrequency, 12000.0f }, { id::airGain, 2.0f },
            { id::outputGain, 1.4f } } },
        { "Vocal Warmth",
          { { id::lowCutOn, on }, { id::lowCutFrequency, 70.0f },
            { id::lowFrequency, 180.0f }, { id::lowGain, 2.0f }, { id::lowQ, 0.7f },
            { id::midFrequency, 500.0f }, { id::midGain, -1.5f }, { id::midQ, 1.2f },
            { id::highFrequency, 2500.0f }, { id::highGain, -1.0f }, { id::highQ, 0.7f },
            { id::airFrequency, 10000.0f }, { id::airGain, 1.0f },
            { id::outputGain, 1.7f } } },
        { "Kick Weight",
          { { id::lowCutOn, on }, { id::lowCutFrequency, 30.0f },
            { id::lowFrequency, 60.0f }, { id::lowGain, 5.0f }, { id::lowQ, 0.9f },
            { id::midFrequency, 350.0f }, { id::midGain, -4.0f }, { id::midQ, 1.2f },
            { id::highFrequency, 3000.0f }, { id::highGain, 3.0f }, { id::highQ, 1.2f },
            { id::airOn, off },
            { id::outputGain, 0.2f } } },
        { "Snare Crack",
          { { id::lowCutOn, on }, { id::lowCutFrequency, 80.0f },
            { id::lowFrequency, 200.0f }, { id::lowGain, 2.0f }, { id::lowQ, 1.0f },
            { id::midFrequency, 500.0f }, { id::midGain, -3.0f }, { id::midQ, 1.2f },
            { id::highFrequency, 5000.0f }, { id::highGain, 4.0f }, { id::highQ, 1.0f },
            { id::airFrequency, 12000.0f }, { id::airGain, 2.0f },
            { id::outputGain, 0.8f } } },
        { "Drum Bus Glue",
          { { id::lowFrequency, 70.0f }, { id::lowGain, 2.0f }, { id::lowQ, 0.7f },
            { id::midFrequency, 400.0f }, { id::midGain, -2.0f }, { id::midQ, 0.9f },
            { id::highFrequency, 4000.0f }, { id::highGain, 2.0f }, { id::highQ, 0.7f },
            { id::airFrequency, 12000.0f }, { id::airGain, 2.0f },
            { id::driveOn, on }, { id::driveType, on }, { id::drivePostEq, off }, { id::driveAmount, 1.4f },
            { id::oversampling, os4x }, { id::mix, 70.0f },
            { id::outputGain, -1.7f } } },
        { "Bass Focus",
          { { id::lowCutOn, on }, { id::lowCutFrequency, 35.0f },
            { id::lowFrequency, 80.0f }, { id::lowGain, 3.0f }, { id::lowQ, 0.8f },
            { id::midFrequency, 250.0f }, { id::midGain, -3.0f }, { id::midQ, 1.0f },
            { id::highFrequency, 1500.0f }, { id::highGain, 2.0f }, { id::highQ, 0.7f },
            { id::airOn, off },
            { id::outputGain, 0.8f } } },
        { "Guitar Bite",
          { { id::lowCutOn, on }, { id::lowCutFrequency, 80.0f },
            { id::lowFrequency, 120.0f }, { id::lowGain, -2.0f }, { id::lowQ, 0.7f },
            { id::midFrequency, 400.0f }, { id::midGain, -2.0f }, { id::midQ, 1.0f },
            { id::highFrequency, 2500.0f }, { id::highGain, 3.0f }, { id::highQ, 0.9f },
            { id::airFrequency, 10000.0f }, { id::airGain, -2.0f },
            { id::outputGain, 2.0f } } },
        { "Acoustic Sparkle",
          { { id::lowCutOn, on }, { id::lowCutFrequency, 60.0f },
            { id::lowOn, off },
            { id::midFrequency, 250.0f }, { id::midGain, -2.0f }, { id::midQ, 0.9f },
            { id::highFrequency, 5000.0f }, { id::highGain, 2.0f }, { id::highQ, 0.7f },
            { id::airFrequency, 14000.0f }, { id::airGain, 3.0f },
            { id::outputGain, 1.2f } } },
        { "Keys Clarity",
          { { id::lowCutOn, on }, { id::lowCutFrequency, 50.0f },
            { id::lowFrequency, 150.0f }, { id::lowGain, -1.5f }, { id::lowQ, 0.7f },
            { id::midFrequency, 500.0f }, { id::midGain, -2.0f }, { id::midQ, 1.0f },
            { id::highFrequency, 3000.0f }, { id::highGain, 1.5f }, { id::highQ, 0.7f },
            { id::airFrequency, 12000.0f }, { id::airGain, 2.0f },
            { id::outputGain, 1.6f } } },
        { "Tube Push",
          { { id::inputGain, 6.0f },
            { id::lowFrequency, 100.0f }, { id::lowGain, 1.5f }, { id::lowQ, 0.6f },
            { id::midFrequency, 600.0f }, { id::midGain, -1.0f }, { id::midQ, 0.8f },
            { id::highFrequency, 3000.0f }, { id::highGain, 1.0f }, { id::highQ, 0.6f },
            { id::airFrequency, 12000.0f }, { id::airGain, 1.0f },
            { id::driveOn, on }, { id::drivePostEq, off }, { id::driveAmount, 1.8f }, { id::oversampling, os8x },
            { id::outputGain, -6.5f } } },
        { "Bass Grit",
          { { id::inputGain, 4.0f },
            { id::lowCutOn, on }, { id::lowCutFrequency, 35.0f },
            { id::lowFrequency, 70.0f }, { id::lowGain, 3.0f }, { id::lowQ, 0.8f },
            { id::midFrequency, 700.0f }, { id::midGain, 2.0f }, { id::midQ, 1.0f },
            { id::highOn, off }, { id::airOn, off },
            { id::driveOn, on }, { id::driveType, on }, { id::driveAmount, 1.6f }, { id::oversampling, os4x },
            { id::outputGain, -4.4f } } },
        { "Parallel Warmth",
          { { id::inputGain, 6.0f },
            { id::lowFrequency, 90.0f }, { id::lowGain, 2.0f }, { id::lowQ, 0.7f },
            { id::midOn, off },
            { id::highFrequency, 3000.0f }, { id::highGain, 1.5f }, { id::highQ, 0.6f },
            { id::airFrequency, 12000.0f }, { id::airGain, 1.5f },
            { id::driveOn, on }, { id::driveAmount, 2.0f }, { id::oversampling, os2x }, { id::mix, 40.0f },
            { id::outputGain, -6.3f } } },
    };
    // clang-format on
    return presets;
}

// The preset's entries are applied in their listed order. Any parameter the preset does not name
// keeps the value it has in `defaultState`. If an ID appeared twice, its later value would win.
juce::ValueTree
stateOf (const Preset& preset, const juce::ValueTree& defaultState, juce::AudioProcessorValueTreeState& parameters)
{
    // createCopy makes a deep copy, so the caller's default tree is never changed and can be
    // reused for every preset in the bank.
    auto tree = defaultState.createCopy();
    for (const auto& [parameterId, value] : preset.values)
    {
        // getParameter looks the ID up among the parameters the processor declared.
        auto* parameter = parameters.getParameter (parameterId);
        // A bank entry whose ID the parameter set lacks stops a debug build here.
        jassert (parameter != nullptr);
        // The round trip through 0..1 clamps the value to the range and snaps it to the step. A
        // value past the range's end comes back as the end itself, which is what the parameter
        // would hold after being set.
        const auto held = parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
        // This relies on AudioProcessorValueTreeState's layout: one child per parameter carrying
        // "id" and "value" properties. The child is matched by its "id", and passing no undo
        // manager keeps the edit out of any undo history.
        tree.getChildWithProperty ("id", juce::String (parameterId)).setProperty ("value", held, nullptr);
    }
    // Returned by value: each call yields an independent tree for one preset.
    return tree;
}
} // namespace factorypresets
