#pragma once

// A plain LV2 host on lilv, the library Audacity, Ardour and jalv are built on: it loads the built
// bundle, sets the plug-in through its control ports, applies presets and states as those hosts
// do, and reads the plug-in's parameters back from the state it saves.
#include "../UridTable.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2host
{
inline constexpr auto pluginUri = "https://harrowdale.audio/plugins/sombrix2";
inline constexpr auto stateProperty = "https://harrowdale.audio/plugins/sombrix2:StateString";
inline constexpr double sampleRate = 48000.0;

// The world, loaded from LV2_PATH, with the plug-in found in it.
class World
{
public:
    World()
    {
        lilv_world_load_all (world.get());
        const auto uri = node (lilv_new_uri (world.get(), pluginUri));
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri.get());
    }

    using Node = std::unique_ptr<LilvNode, decltype (&lilv_node_free)>;
    static Node node (LilvNode* n) { return { n, lilv_node_free }; }
    Node uri (const char* text) const { return node (lilv_new_uri (world.get(), text)); }
    Node string (const char* text) const { return node (lilv_new_string (world.get(), text)); }

    LilvWorld* lilv() const { return world.get(); }
    const LilvPlugin* plugin = nullptr;

    const LilvPort* port (const char* symbol) const
    {
        return lilv_plugin_get_port_by_symbol (plugin, string (symbol).get());
    }

    // A factory preset by its label, as hosts list them.
    std::unique_ptr<LilvState, decltype (&lilv_state_free)> preset (const juce::String& label) const
    {
        std::unique_ptr<LilvState, decltype (&lilv_state_free)> found (nullptr, lilv_state_free);
        auto* presets = lilv_plugin_get_related (plugin, uri (LV2_PRESETS__Preset).get());
        LILV_FOREACH (nodes, i, presets)
        {
            const auto* presetNode = lilv_nodes_get (presets, i);
            lilv_world_load_resource (world.get(), presetNode);
            auto* state = lilv_state_new_from_world (world.get(), &uridtable::mapFeatureData, presetNode);
            if (state != nullptr && label == lilv_state_get_label (state))
                found.reset (state);
            else if (state != nullptr)
                lilv_state_free (state);
        }
        lilv_nodes_free (presets);
        return found;
    }

private:
    std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> world{ lilv_world_new(), lilv_world_free };
};

// One instance with every port connected. A bounded host offers its maximum block length; an
// unbounded one (as lv2file) offers nothing at all and may run blocks of any length.
class Instance
{
public:
    enum class Host
    {
        bounded,
        unbounded
    };

    explicit Instance (const World& worldToUse, Host host = Host::bounded, int maxBlockLength = 512)
        : world (worldToUse)
    {
        blockLengthOption = maxBlockLength;
        options = { { LV2_OPTIONS_INSTANCE,
                      0,
                      uridtable::map (nullptr, LV2_BUF_SIZE__maxBlockLength),
                      sizeof (int32_t),
                      uridtable::map (nullptr, LV2_ATOM__Int),
                      &blockLengthOption },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        optionsFeature.data = options.data();
        features = { &mapFeature, &unmapFeature };
        if (host == Host::bounded)
            features.insert (features.end(), { &optionsFeature, &boundedFeature });
        features.push_back (nullptr);

        instance = lilv_plugin_instantiate (world.plugin, sampleRate, features.data());
        if (instance == nullptr)
            return;

        const auto numPorts = lilv_plugin_get_num_ports (world.plugin);
        controls.assign (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (world.plugin, nullptr, nullptr, controls.data());
        atoms.assign (numPorts, std::vector<uint64_t> (1024));
        const auto audioClass = world.uri (LV2_CORE__AudioPort);
        const auto atomClass = world.uri (LV2_ATOM__AtomPort);
        const auto inputClass = world.uri (LV2_CORE__InputPort);

        for (uint32_t index = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (world.plugin, index);
            const auto isInput = lilv_port_is_a (world.plugin, port, inputClass.get());
            if (lilv_port_is_a (world.plugin, port, audioClass.get()))
                (isInput ? audioInputs : audioOutputs).push_back (index);
            else if (lilv_port_is_a (world.plugin, port, atomClass.get()))
            {
                lilv_instance_connect_port (instance, index, atoms[index].data());
                (isInput ? atomInputs : atomOutputs).push_back (index);
            }
            else
                lilv_instance_connect_port (instance, index, &controls[index]);
        }
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool isValid() const { return instance != nullptr; }

    void setPort (const char* symbol, float value)
    {
        const auto* port = world.port (symbol);
        ASSERT_NE (port, nullptr) << "no port " << symbol;
        controls[lilv_port_get_index (world.plugin, port)] = value;
    }

    float port (const char* symbol) const
    {
        const auto* port = world.port (symbol);
        return port != nullptr ? controls[lilv_port_get_index (world.plugin, port)] : std::nanf ("");
    }

    // Runs the input through in blocks of the given length; port changes wait for the next block.
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, int blockLength = 512)
    {
        juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
        std::vector<std::vector<float>> in (audioInputs.size(), std::vector<float> ((size_t) blockLength));
        std::vector<std::vector<float>> out (audioOutputs.size(), std::vector<float> ((size_t) blockLength));
        for (size_t channel = 0; channel < in.size(); ++channel)
        {
            lilv_instance_connect_port (instance, audioInputs[channel], in[channel].data());
            lilv_instance_connect_port (instance, audioOutputs[channel], out[channel].data());
        }

        for (int start = 0; start < input.getNumSamples(); start += blockLength)
        {
            const auto length = std::min (blockLength, input.getNumSamples() - start);
            for (size_t channel = 0; channel < in.size(); ++channel)
                std::copy_n (
                    input.getReadPointer ((int) channel % input.getNumChannels(), start), length, in[channel].begin());
            runBlock ((uint32_t) length);
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                std::copy_n (out[(size_t) channel].begin(), length, output.getWritePointer (channel, start));
            if (betweenBlocks)
                betweenBlocks (start + length);
        }
        return output;
    }

    // Called after each block of process() with the samples done so far: a host's automation.
    std::function<void (int)> betweenBlocks;

    // One block of silence: the plug-in takes up changed ports.
    void runSilence() { process (juce::AudioBuffer<float> (2, 512)); }

    // The plug-in's parameters, plain values by ID, from the state it saves.
    std::map<juce::String, double> parameters()
    {
        std::map<juce::String, double> values;
        const auto blob = stateBlob();
        const auto state = juce::ValueTree::readFromData (blob.getData(), blob.getSize());
        for (const auto& child : state)
            if (child.hasProperty ("id"))
                values[child["id"].toString()] = (double) child["value"];
        return values;
    }

    // The state blob the plug-in hands a host that saves it.
    juce::MemoryBlock stateBlob()
    {
        juce::String saved;
        const auto store =
            [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
        {
            if (juce::String (uridtable::unmap (nullptr, key)) == stateProperty)
                *static_cast<juce::String*> (handle) =
                    juce::String::fromUTF8 (static_cast<const char*> (value), (int) size - 1);
            return LV2_STATE_SUCCESS;
        };
        if (auto* iface = stateInterface())
            iface->save (lilv_instance_get_handle (instance), store, &saved, LV2_STATE_IS_POD, features.data());
        juce::MemoryBlock blob;
        blob.fromBase64Encoding (saved);
        return blob;
    }

    // A host restoring a blob it saved (a session, an undo step of its own).
    void restoreBlob (const juce::MemoryBlock& blob)
    {
        const auto text = blob.toBase64Encoding();
        struct Restoring
        {
            juce::String text;
            LV2_URID property, stringType;
        } restoring{ text, uridtable::map (nullptr, stateProperty), uridtable::map (nullptr, LV2_ATOM__String) };
        const auto retrieve =
            [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
        {
            auto& r = *static_cast<Restoring*> (handle);
            if (key != r.property)
                return nullptr;
            *size = r.text.getNumBytesAsUTF8() + 1;
            *type = r.stringType;
            *flags = LV2_STATE_IS_POD;
            return r.text.toRawUTF8();
        };
        ASSERT_NE (stateInterface(), nullptr);
        EXPECT_EQ (
            stateInterface()->restore (lilv_instance_get_handle (instance), retrieve, &restoring, 0, features.data()),
            LV2_STATE_SUCCESS);
    }

    // A preset or saved state as jalv and Ardour apply it: the plug-in's state and the ports.
    void restore (const LilvState* state)
    {
        lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
    }

    // A preset as Audacity applies it: its port values alone.
    void applyPortValues (const LilvState* state) { lilv_state_emit_port_values (state, setPortValue, this); }

private:
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& host = *static_cast<Instance*> (self);
        // Ports this version lacks, a later version's, are passed over as hosts pass them over.
        if (host.world.port (symbol) == nullptr || size != sizeof (float) ||
            type != uridtable::map (nullptr, LV2_ATOM__Float))
            return;
        host.setPort (symbol, *static_cast<const float*> (value));
    }

    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (
            lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    void runBlock (uint32_t length)
    {
        // Inputs hold an empty sequence, outputs the room the plug-in may write into.
        const auto sequenceType = uridtable::map (nullptr, LV2_ATOM__Sequence);
        const auto chunkType = uridtable::map (nullptr, LV2_ATOM__Chunk);
        for (const auto index : atomInputs)
            *reinterpret_cast<LV2_Atom_Sequence*> (
                atoms[index].data()) = { { sizeof (LV2_Atom_Sequence_Body), sequenceType }, { 0, 0 } };
        for (const auto index : atomOutputs)
            *reinterpret_cast<LV2_Atom*> (atoms[index].data()) = {
                (uint32_t) (atoms[index].size() * sizeof (uint64_t) - sizeof (LV2_Atom)), chunkType
            };
        lilv_instance_run (instance, length);
    }

    const World& world;
    LilvInstance* instance = nullptr;
    int32_t blockLengthOption = 512;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{ LV2_URID__map, &uridtable::mapFeatureData };
    LV2_Feature unmapFeature{ LV2_URID__unmap, &uridtable::unmapFeatureData };
    LV2_Feature optionsFeature{ LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::vector<const LV2_Feature*> features;
    std::vector<float> controls;
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<uint32_t> audioInputs, audioOutputs;
    std::vector<uint32_t> atomInputs, atomOutputs;
};
} // namespace lv2host
