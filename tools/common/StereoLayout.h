#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// For our hosts of built plug-ins (the peer benchmark, the soak): every plug-in on the same
// stereo in, stereo out.
namespace hostedlayout
{
inline bool hasStereoMainBuses (const juce::AudioProcessor& processor)
{
    return processor.getMainBusNumInputChannels() == 2 && processor.getMainBusNumOutputChannels() == 2;
}

// Both main buses stereo and any side buses off where the plug-in allows it. LV2 plug-ins have a
// fixed layout, which JUCE's host will not change even to itself: one whose main buses are
// stereo already is taken as it is.
inline bool setStereoLayout (juce::AudioProcessor& processor)
{
    auto layout = processor.getBusesLayout();
    for (auto& bus : layout.inputBuses)
        bus = juce::AudioChannelSet::disabled();
    for (auto& bus : layout.outputBuses)
        bus = juce::AudioChannelSet::disabled();
    if (!layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (!layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    return processor.setBusesLayout (layout) || hasStereoMainBuses (processor);
}
} // namespace hostedlayout
