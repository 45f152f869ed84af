#pragma once

// Loading the built bundles through JUCE's own hosting classes, as a host would.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace juce
{
// JUCE's own message pump on Linux; plug-in hosts without modal loops turn it themselves.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

struct Format
{
    const char* name;
    juce::String target; // VST3 bundle path or LV2 URI
};

inline void PrintTo (const Format& format, std::ostream* stream)
{
    *stream << format.name;
}

inline const Format formats[] = {
    { "VST3", SOMBRIX2_VST3_PATH },
    { "LV2", "https://harrowdale.audio/plugins/sombrix2" },
};

inline std::unique_ptr<juce::AudioPluginInstance> load (const Format& format, juce::AudioPluginFormatManager& manager)
{
    for (auto* pluginFormat : manager.getFormats())
    {
        if (pluginFormat->getName() != format.name)
            continue;
        if (juce::String (format.name) == "LV2")
            pluginFormat->searchPathsForPlugins (juce::FileSearchPath (SOMBRIX2_LV2_DIR), false, false);

        juce::OwnedArray<juce::PluginDescription> types;
        pluginFormat->findAllTypesForFile (types, format.target);
        if (types.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = manager.createPluginInstance (*types[0], 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }
    return nullptr;
}

// LV2 carries parameter changes both ways inside processing calls: run a few blocks.
inline void settle (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
    plugin.releaseResources();
}
