#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The factory bank in the forms that hosts list in their own preset menus: LV2 presets in the
// plug-in's bundle and VST3 preset files. The content of each is the plug-in's state after loading
// the preset's file, so a host's menu restores what the plug-in's own preset box restores.
namespace hostpresets
{
struct PortValue
{
    juce::String symbol; // the parameter's LV2 control port
    float value;         // in the parameter's own units
};

struct Preset
{
    juce::String name;
    juce::MemoryBlock state;           // the processor's state blob with the preset loaded
    std::vector<PortValue> portValues; // every parameter, as a host that sets ports applies it
};

// "Default" and then the factory bank in table order, taken from the files that a new preset
// folder receives. Builds a processor: the caller's HOME must be a private one.
std::vector<Preset> collectFactoryPresets();

// "Warm Master" -> "warm-master": the part of a preset's URI after the plug-in's.
juce::String slugOf (const juce::String& presetName);

// "Default" keeps the URI the framework gives the plug-in's one program, so that sessions that
// refer to it still find it.
juce::String lv2PresetUri (const juce::String& pluginUri, const juce::String& presetName);

// presets.ttl: each preset with its label, its port values (for hosts that apply a preset through
// the control ports alone) and its state, as the framework's LV2 wrapper restores it (the state
// blob in the framework's base-64 form under the wrapper's state property).
juce::String lv2PresetsTurtle (const juce::String& pluginUri, const std::vector<Preset>& presets);

// The bundle's manifest with the presets listed in place of the framework's own program preset.
// Running it on its own output gives the same output.
juce::String lv2ManifestWithPresets (const juce::String& manifest,
                                     const juce::String& pluginUri,
                                     const std::vector<Preset>& presets);

// The plug-in's VST3 component class ID as preset files carry it: 32 upper-case hex digits.
juce::String vst3ComponentClassId (juce::uint32 manufacturerCode, juce::uint32 pluginCode);

// The component state as the framework's VST3 wrapper hands it to hosts: the plug-in's blob with
// the wrapper's private data (its host bypass, off) behind it.
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& pluginState);

// A .vstpreset file: header, the component state chunk and the chunk list.
juce::MemoryBlock vst3PresetFile (const juce::String& classId, const juce::MemoryBlock& componentState);

// Writes both forms; false with a message on stderr when a file cannot be read or written.
bool writeLv2Presets (const juce::File& bundle, const juce::String& pluginUri, const std::vector<Preset>& presets);
bool writeVst3Presets (const juce::File& folder, const juce::String& classId, const std::vector<Preset>& presets);
} // namespace hostpresets
