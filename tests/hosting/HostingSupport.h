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
        if (instance != nullptr)
            instance->prepareToPlay (48000.0, 256);
        return instance;
    }
    return nullptr;
}

// Parameter changes reach the plug-in inside processing calls (LV2 control ports, VST3 parameter
// queues): run a few blocks. The instance stays prepared as load() left it: the framework's LV2
// host makes a new instance on every prepareToPlay, carrying over the ports' values as the last
// block left them, so a change made since would be lost.
inline void settle (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}

inline juce::ValueTree parseState (const juce::MemoryBlock& blob)
{
    return juce::ValueTree::readFromData (blob.getData(), blob.getSize());
}

// The 'Comp' chunk of a .vstpreset file, found through the chunk list whose offset ends the
// 48-byte header.
inline juce::MemoryBlock componentChunkOf (const juce::MemoryBlock& presetFile)
{
    juce::MemoryInputStream stream (presetFile, false);
    char id[4]{};
    if (stream.read (id, 4) != 4 || juce::String (id, 4) != "VST3" || stream.readInt() != 1)
        return {};
    stream.setPosition (40);
    stream.setPosition (stream.readInt64());
    if (stream.read (id, 4) != 4 || juce::String (id, 4) != "List")
        return {};
    for (auto entries = stream.readInt(); entries > 0; --entries)
    {
        stream.read (id, 4);
        const auto offset = stream.readInt64();
        const auto size = stream.readInt64();
        if (juce::String (id, 4) == "Comp" && offset >= 0 && size >= 0 &&
            offset + size <= (juce::int64) presetFile.getSize())
            return juce::MemoryBlock (presetFile.begin() + offset, (size_t) size);
    }
    return {};
}

// The state the plug-in hands an LV2 host: its blob, base-64 encoded by the framework's wrapper,
// inside the Turtle of the host's state.
inline juce::ValueTree pluginStateOfLv2 (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto literal = hostState.toString()
                             .fromFirstOccurrenceOf (":StateString>", false, false)
                             .fromFirstOccurrenceOf ("\"", false, false)
                             .upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock blob;
    EXPECT_TRUE (blob.fromBase64Encoding (literal)) << hostState.toString();
    return parseState (blob);
}

// The component state a VST3 host stores for the plug-in, as its wrapper writes it.
inline juce::MemoryBlock componentStateOfVst3 (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, componentState;
    plugin.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};
    componentState.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    return componentState;
}
