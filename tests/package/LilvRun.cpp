// Loads an LV2 plug-in through lilv, the library LV2 hosts are built on, from the folders in
// LV2_PATH, and runs it over a second of a sine: the check that an installed bundle really loads
// and plays, not only that its Turtle parses. Prints the module lilv loaded and the levels.
//
//   sombrix2_lilv_run [--block-lengths KIND] URI
//
// KIND is how the host offers its block lengths:
//   int32      4-byte atom:Int, as most hosts do (the default);
//   audacity   as Audacity 3.2 does: atom:Int values 8 bytes long, sequence size included;
//   none       no block length at all, only the sample rate.
#include "../UridTable.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// This rate is used for instantiation, the sampleRate option and the sine's phase.
constexpr float sampleRate = 48000.0f;
// The block length is offered as both maximum and nominal, and every run uses it.
constexpr int32_t blockSize = 512;
// This is the size in bytes of each atom port's buffer.
constexpr size_t atomCapacity = 8192;
constexpr float twoPi = 6.283185307f;

using uridtable::map;

// fail prints the message and returns 1, the exit status main passes on.
int fail (const std::string& message)
{
    std::fprintf (stderr, "sombrix2_lilv_run: %s\n", message.c_str());
    return 1;
}

struct AtomBuffer
{
    // Storage is held as 64-bit words so the sequence is 8-byte aligned as atoms require; 8192
    // bytes make 1024 words.
    std::vector<uint64_t> storage = std::vector<uint64_t> (atomCapacity / sizeof (uint64_t));
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
};
} // namespace

int main (int argc, char* argv[])
{
    std::string blockLengths = "int32";
    // The option is recognised only with exactly four arguments. Shifting argv by two leaves the
    // URI at argv[1] for the same checks as the plain form.
    if (argc == 4 && std::strcmp (argv[1], "--block-lengths") == 0)
    {
        blockLengths = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 2)
        return fail ("usage: sombrix2_lilv_run [--block-lengths int32|audacity|none] URI");

    // The world is freed on every return path, including early failures.
    std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> world (lilv_world_new(), lilv_world_free);
    // lilv_world_load_all discovers bundles from the folders in LV2_PATH.
    lilv_world_load_all (world.get());
    LilvNode* uri = lilv_new_uri (world.get(), argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri);
    // The node is needed only for the lookup; the plugin pointer belongs to the world.
    lilv_node_free (uri);
    if (plugin == nullptr)
        return fail (std::string ("no plug-in ") + argv[1] + " in LV2_PATH");
    std::printf ("module: %s\n", lilv_node_as_uri (lilv_plugin_get_library_uri (plugin)));

    // What a host offers: URID mapping, and the options that bound its block length.
    LV2_URID_Map uridMap{ nullptr, map };
    const auto intType = map (nullptr, LV2_ATOM__Int);
    const auto floatType = map (nullptr, LV2_ATOM__Float);
    // Each option applies to the plug-in instance, with subject 0.
    const auto option = [] (const char* key, uint32_t size, LV2_URID type, const void* value)
    { return LV2_Options_Option{ LV2_OPTIONS_INSTANCE, 0, map (nullptr, key), size, type, value }; };

    // The options point at these values, so they must live until the instance is freed. The 64-bit
    // ones back the audacity kind, which labels 8-byte values as atom:Int.
    const int32_t minimumBlock = 1;
    const int64_t wideMinimumBlock = 1, wideBlockSize = blockSize, wideSequenceSize = (int64_t) atomCapacity;
    std::vector<LV2_Options_Option> options;
    if (blockLengths == "int32")
        options = { option (LV2_BUF_SIZE__minBlockLength, sizeof (int32_t), intType, &minimumBlock),
                    option (LV2_BUF_SIZE__maxBlockLength, sizeof (int32_t), intType, &blockSize),
                    option (LV2_BUF_SIZE__nominalBlockLength, sizeof (int32_t), intType, &blockSize) };
    else if (blockLengths == "audacity")
        options = { option (LV2_BUF_SIZE__minBlockLength, sizeof (int64_t), intType, &wideMinimumBlock),
                    option (LV2_BUF_SIZE__maxBlockLength, sizeof (int64_t), intType, &wideBlockSize),
                    option (LV2_BUF_SIZE__nominalBlockLength, sizeof (int64_t), intType, &wideBlockSize),
                    option (LV2_BUF_SIZE__sequenceSize, sizeof (int64_t), intType, &wideSequenceSize) };
    else if (blockLengths != "none")
        return fail ("unknown kind of block lengths " + blockLengths);
    // The sample rate is offered for every kind, including none.
    options.push_back (option (LV2_PARAMETERS__sampleRate, sizeof (float), floatType, &sampleRate));
    // An entry with key 0 and a null value ends the options array.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    LV2_Feature mapFeature{ LV2_URID__map, &uridMap };
    LV2_Feature optionsFeature{ LV2_OPTIONS__options, options.data() };
    // This feature carries no data; it only says each run stays within the offered minimum and
    // maximum.
    LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    // The features array is null-terminated as LV2 requires.
    LilvInstance* instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
        return fail ("lilv could not instantiate the plug-in");

    LilvNode* audioClass = lilv_new_uri (world.get(), LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world.get(), LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world.get(), LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world.get(), LV2_CORE__InputPort);

    const auto ports = lilv_plugin_get_num_ports (plugin);
    std::vector<float> controls (ports, 0.0f);
    // Control defaults are read into controls; ports without a default come back as NaN and are
    // zeroed below.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, controls.data());
    std::vector<std::vector<float>> audioIn, audioOut;
    // There is one buffer per port index, so an atom port's buffer is found by its index; other
    // ports leave theirs unused.
    std::vector<AtomBuffer> atoms (ports);
    std::vector<uint32_t> atomOutputs;
    const auto sequenceType = map (nullptr, LV2_ATOM__Sequence);
    const auto chunkType = map (nullptr, LV2_ATOM__Chunk);
    audioIn.reserve (ports);
    audioOut.reserve (ports);

    int result = 0;
    // The loop stops at the first port of an unknown kind, and result then carries the failure.
    for (uint32_t index = 0; index < ports && result == 0; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool input = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& buffers = input ? audioIn : audioOut;
            buffers.emplace_back ((size_t) blockSize, 0.0f);
            lilv_instance_connect_port (instance, index, buffers.back().data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            if (std::isnan (controls[index]))
                controls[index] = 0.0f;
            lilv_instance_connect_port (instance, index, &controls[index]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            auto* sequence = atoms[index].sequence();
            if (input)
            {
                // An empty input sequence holds only the body header: size 8, time unit 0, pad 0.
                sequence->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
                sequence->body = { 0, 0 };
            }
            else
                atomOutputs.push_back (index);
            lilv_instance_connect_port (instance, index, sequence);
        }
        else
            result = fail ("port " + std::to_string (index) + " is of a kind this host does not know");
    }
    // At least one audio input is required, with exactly as many outputs.
    if (audioIn.empty() || audioOut.size() != audioIn.size())
        result = fail ("expected as many audio outputs as inputs");

    if (result == 0)
    {
        lilv_instance_activate (instance);
        double sumIn = 0.0, sumOut = 0.0;
        bool finite = true;
        // 48000 / 512 is 93.75, truncated to 93 blocks, which is just under a second.
        const auto blocks = (int) sampleRate / blockSize;
        for (int block = 0; block < blocks; ++block)
        {
            // Every input channel gets the same 440 Hz sine at amplitude 0.25. The sample index
            // runs on across blocks, so the phase is continuous.
            for (auto& channel : audioIn)
                for (int32_t i = 0; i < blockSize; ++i)
                    channel[(size_t) i] =
                        0.25f * std::sin (twoPi * 440.0f * (float) (block * blockSize + i) / sampleRate);
            // Output sequences are reset before each run to their capacity minus the atom header
            // (8184 bytes), typed Chunk, to tell the plug-in how much it may write.
            for (const auto index : atomOutputs)
                atoms[index].sequence()->atom = { (uint32_t) (atomCapacity - sizeof (LV2_Atom)), chunkType };

            lilv_instance_run (instance, (uint32_t) blockSize);

            // The second half of the second, after the plug-in's fade-in and latency.
            for (size_t channel = 0; channel < audioIn.size(); ++channel)
                for (int32_t i = 0; i < blockSize; ++i)
                {
                    const auto out = audioOut[channel][(size_t) i];
                    // Finiteness is checked over every block, while energy is summed only over
                    // blocks 46 to 92.
                    finite = finite && std::isfinite (out);
                    if (block >= blocks / 2)
                    {
                        sumIn += (double) audioIn[channel][(size_t) i] * audioIn[channel][(size_t) i];
                        sumOut += (double) out * out;
                    }
                }
        }
        lilv_instance_deactivate (instance);

        // The printed figures are the square roots of the summed energies, not means per sample.
        std::printf ("rms in %.4f, out %.4f\n", std::sqrt (sumIn), std::sqrt (sumOut));
        if (!finite)
            result = fail ("the output is not finite");
        else if (!(sumOut > 0.5 * sumIn && sumOut < 2.0 * sumIn))
            result = fail ("at its defaults the plug-in should pass the sine at about its level");
    }

    // The instance is freed before the class nodes, and before the world, which the unique_ptr
    // frees on return.
    lilv_instance_free (instance);
    for (auto* node : { audioClass, controlClass, atomClass, inputClass })
        lilv_node_free (node);
    return result;
}
