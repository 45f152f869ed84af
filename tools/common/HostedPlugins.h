#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// For our hosts of built plug-ins (the peer benchmark, the soak): finding a plug-in, and every
// plug-in on the same stereo in, stereo out.
namespace hostedplugins
{
struct Found
{
    juce::AudioPluginFormat* format = nullptr;          // null: no format of this build hosts the target
    std::optional<juce::PluginDescription> description; // empty: nothing found there
};

// The plug-in at `target`: a .vst3 bundle's path (relative to the working folder) or an LV2 URI,
// looked for in `lv2Path` too (folders separated by ':').
inline Found find (juce::AudioPluginFormatManager& formats, const juce::String& target, const juce::String& lv2Path)
{
    const auto isVst3 = target.endsWithIgnoreCase (".vst3");
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != (isVst3 ? "VST3" : "LV2"))
            continue;
        auto where = target;
        if (isVst3)
        {
            where = juce::File::getCurrentWorkingDirectory().getChildFile (target).getFullPathName();
        }
        else if (lv2Path.isNotEmpty())
        {
            juce::FileSearchPath paths;
            for (const auto& folder : juce::StringArray::fromTokens (lv2Path, ":", ""))
                paths.add (juce::File::getCurrentWorkingDirectory().getChildFile (folder));
            format->searchPathsForPlugins (paths, false, false);
        }
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, where);
        Found found{ format, {} };
        if (!types.isEmpty())
            found.description = *types[0];
        return found;
    }
    return {};
}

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
} // namespace hostedplugins
