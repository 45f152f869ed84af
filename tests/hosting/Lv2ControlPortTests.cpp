// The LV2 as hosts that speak only control ports see it (Audacity, lv2file, embedded hosts): every
// parameter a port with its range and units, ports that set the sound exactly as the render tool's
// settings do, presets applied by their port values alone, and one rule for a port against the
// plug-in's own changes.
#include "../RenderToolSupport.h"
#include "Lv2HostSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace
{
using lv2host::Instance;
using lv2host::World;

// A second of a tone over noise: every band has something to move.
juce::AudioBuffer<float> testSignal()
{
    juce::AudioBuffer<float> signal (2, 48000);
    juce::Random random (7);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (channel,
                              i,
                              0.2f * std::sin (0.0411f * (float) (i + 40 * channel)) +
                                  0.1f * (random.nextFloat() - 0.5f));
    return signal;
}

void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& signal)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        new juce::FileOutputStream (file), lv2host::sampleRate, (unsigned int) signal.getNumChannels(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()));
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> signal ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&signal, 0, signal.getNumSamples(), 0, true, true);
    return signal;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    EXPECT_EQ (a.getNumChannels(), b.getNumChannels());
    EXPECT_EQ (a.getNumSamples(), b.getNumSamples());
    float largest = 0.0f;
    for (int channel = 0; channel < std::min (a.getNumChannels(), b.getNumChannels()); ++channel)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return largest;
}

class Lv2ControlPorts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (world.plugin, nullptr) << "no Sombrix2 in LV2_PATH";
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // sombrix2-render over the signal with these options, as float output. Tests run side by side,
    // so each has a folder of its own.
    juce::AudioBuffer<float> renderWithTool (const juce::AudioBuffer<float>& signal, const juce::StringArray& options)
    {
        const auto input = folder.getChildFile ("in.wav");
        const auto output = folder.getChildFile ("out.wav");
        writeFloatWav (input, signal);
        output.deleteFile();

        auto arguments = options;
        arguments.addArray ({ "--bits", "float", input.getFullPathName(), output.getFullPathName() });
        const auto run = rendertool::runTool (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readWav (output);
    }

    std::vector<const LilvPort*> inputControlPorts() const
    {
        std::vector<const LilvPort*> ports;
        const auto control = world.uri (LV2_CORE__ControlPort);
        const auto input = world.uri (LV2_CORE__InputPort);
        const auto designation = world.uri (LV2_CORE__designation);
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (world.plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (world.plugin, i);
            auto* designated = lilv_port_get (world.plugin, port, designation.get());
            if (lilv_port_is_a (world.plugin, port, control.get()) &&
                lilv_port_is_a (world.plugin, port, input.get()) && designated == nullptr)
                ports.push_back (port);
            lilv_node_free (designated);
        }
        return ports;
    }

    World world;
    const juce::TemporaryFile temporaryFolder;
    const juce::File folder{ temporaryFolder.getFile() };
};

// The range's ends as the plug-in's own decimals: a host showing a value at an end in decimals and
// reading it back as a double (Audacity) must find it inside the declared range, which lies at most
// one float outside the parameter's.
struct PortCase
{
    const char* symbol;
    const char *minimum, *maximum;
    float defaultValue;
    std::vector<const char*> properties;
    const char* unit; // nullptr: none
};

TEST_F (Lv2ControlPorts, EveryParameterIsAnInputControlPortWithItsPlainRangeAndWhatHostsDrawItWith)
{
    const auto ports = inputControlPorts();
    EXPECT_EQ (ports.size(), 26u);

    const auto property = [&] (const char* name)
    { return world.uri ((juce::String (LV2_CORE_PREFIX) + name).toRawUTF8()); };
    const auto logarithmic = world.uri ("http://lv2plug.in/ns/ext/port-props#logarithmic");
    const auto unitProperty = world.uri ("http://lv2plug.in/ns/extensions/units#unit");
    const PortCase cases[] = {
        { "knob1", "50", "200", 50.0f, { "logarithmic" }, "hz" },
        { "knob12", "30", "80", 30.0f, { "logarithmic" }, "hz" },
        { "knob5", "-10", "10", 0.0f, {}, "db" },
        { "knob14", "-48", "24", 0.0f, {}, "db" },
        { "knob15", "0", "100", 100.0f, {}, "pc" },
        { "knob9", "0.2", "2", 0.2f, {}, nullptr },
        { "knob16", "1", "2", 1.0f, {}, nullptr },
        { "poweR_power", "0", "1", 1.0f, { "toggled" }, nullptr },
        { "lcutswitcH_power", "0", "1", 0.0f, { "toggled" }, nullptr },
        { "os", "0", "3", 0.0f, { "integer", "enumeration" }, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.symbol);
        const auto* port = world.port (c.symbol);
        ASSERT_NE (port, nullptr);
        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (world.plugin, port, &defaultValue, &minimum, &maximum);
        const auto declaredMinimum = lilv_node_as_float (minimum);
        const auto declaredMaximum = lilv_node_as_float (maximum);
        const auto infinity = std::numeric_limits<float>::infinity();
        EXPECT_LE ((double) declaredMinimum, std::stod (c.minimum));
        EXPECT_GE (declaredMinimum, std::nextafter (std::stof (c.minimum), -infinity));
        EXPECT_GE ((double) declaredMaximum, std::stod (c.maximum));
        EXPECT_LE (declaredMaximum, std::nextafter (std::stof (c.maximum), infinity));
        EXPECT_EQ (lilv_node_as_float (defaultValue), c.defaultValue);
        for (auto* n : { defaultValue, minimum, maximum })
            lilv_node_free (n);

        for (const auto* name : { "toggled", "integer", "enumeration", "logarithmic" })
        {
            const auto expected =
                std::find_if (c.properties.begin(),
                              c.properties.end(),
                              [&] (const char* p) { return juce::String (p) == name; }) != c.properties.end();
            const auto node = juce::String (name) == "logarithmic"
                                  ? World::node (lilv_node_duplicate (logarithmic.get()))
                                  : property (name);
            EXPECT_EQ (lilv_port_has_property (world.plugin, port, node.get()), expected) << name;
        }

        auto* units = lilv_port_get_value (world.plugin, port, unitProperty.get());
        const juce::String unit = lilv_nodes_size (units) == 1 ? lilv_node_as_uri (lilv_nodes_get_first (units)) : "";
        EXPECT_EQ (unit, c.unit != nullptr ? juce::String ("http://lv2plug.in/ns/extensions/units#") + c.unit : "");
        lilv_nodes_free (units);
    }

    // The factor's choices, by their plain values.
    auto* points = lilv_port_get_scale_points (world.plugin, world.port ("os"));
    std::map<float, juce::String> labels;
    LILV_FOREACH (scale_points, i, points)
    {
        const auto* point = lilv_scale_points_get (points, i);
        labels[lilv_node_as_float (lilv_scale_point_get_value (point))] =
            lilv_node_as_string (lilv_scale_point_get_label (point));
    }
    lilv_scale_points_free (points);
    EXPECT_EQ (labels,
               (std::map<float, juce::String>{ { 0.0f, "off" }, { 1.0f, "2x" }, { 2.0f, "4x" }, { 3.0f, "8x" } }));

    // Filed as an equaliser; the latency reported through its port.
    const auto* pluginClass = lilv_plugin_get_class (world.plugin);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (pluginClass)), LV2_CORE__EQPlugin);
    EXPECT_TRUE (lilv_plugin_has_latency (world.plugin));
}

// A host with no bounded block length and no options at all (as lv2file) still runs the plug-in,
// in blocks longer than any it was prepared for.
struct RenderCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> ports;
    juce::StringArray toolSettings;
    Instance::Host host = Instance::Host::bounded;
    int blockLength = 512;
};

TEST_F (Lv2ControlPorts, PortsSetInAPlainHostSoundAsTheRenderToolsSameSettings)
{
    const RenderCase cases[] = {
        { "the low band",
          { { "knob1", 120.0f }, { "knob5", 6.0f }, { "knob9", 0.7f } },
          { "--set", "knob1=120", "--set", "knob5=6", "--set", "knob9=0.7" } },
        { "drive at 4x, part wet",
          { { "os", 2.0f }, { "dswitcH_power", 1.0f }, { "knob16", 1.6f }, { "knob15", 60.0f } },
          { "--set", "os=4x", "--set", "dswitcH power=on", "--set", "knob16=1.6", "--set", "knob15=60" } },
        { "gains, low cut and air in an unbounded host's long blocks",
          { { "knob13", 3.0f },
            { "knob14", -6.0f },
            { "lcutswitcH_power", 1.0f },
            { "knob12", 70.0f },
            { "knob4", 12000.0f },
            { "knob8", 5.0f } },
          { "--set",
            "knob13=3",
            "--set",
            "knob14=-6",
            "--set",
            "lcutswitcH power=on",
            "--set",
            "knob12=70",
            "--set",
            "knob4=12000",
            "--set",
            "knob8=5" },
          Instance::Host::unbounded,
          6000 },
    };
    const auto signal = testSignal();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Instance host (world, c.host);
        ASSERT_TRUE (host.isValid());
        for (const auto& [symbol, value] : c.ports)
            host.setPort (symbol, value);
        const auto fromPorts = host.process (signal, c.blockLength);
        const auto fromTool = renderWithTool (signal, c.toolSettings);
        EXPECT_LE (largestDifference (fromPorts, fromTool), 1.0e-6f);
        EXPECT_GT (largestDifference (fromPorts, signal), 1.0e-2f) << "the settings should change the sound";
    }
}

// Automation on a port is followed from the block after the host changes it, through the same
// smooth change as the render tool's automation at that sample.
TEST_F (Lv2ControlPorts, APortAutomatedBetweenBlocksSoundsAsTheRenderToolsAutomation)
{
    const auto signal = testSignal();
    Instance host (world);
    ASSERT_TRUE (host.isValid());
    host.setPort ("knob6", 4.0f);
    host.betweenBlocks = [&] (int done)
    {
        if (done == 24576) // 0.512 s
        {
            host.setPort ("knob6", -8.0f);
            host.setPort ("knob14", -3.0f);
        }
    };
    const auto fromPorts = host.process (signal);
    const auto fromTool =
        renderWithTool (signal, { "--set", "knob6=4", "--at", "0.512", "knob6=-8", "--at", "0.512", "knob14=-3" });
    EXPECT_LE (largestDifference (fromPorts, fromTool), 1.0e-6f);
}

// As Audacity applies a preset: the port values alone, no state. The sound is the preset file's
// as the render tool restores it.
TEST_F (Lv2ControlPorts, AFactoryPresetAppliedByItsPortValuesAloneSoundsAsItsPresetFile)
{
    const auto signal = testSignal();
    for (const auto* name : { "Mud Cut", "Tube Push", "Warm Master" })
    {
        SCOPED_TRACE (name);
        const auto preset = world.preset (name);
        ASSERT_NE (preset, nullptr);
        Instance host (world);
        ASSERT_TRUE (host.isValid());
        host.applyPortValues (preset.get());
        const auto fromPorts = host.process (signal);

        // A new instance wrote the factory bank into the preset folder of this test's home.
        const auto presetFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                    .getChildFile ("Harrowdale/Presets/Sombrix2")
                                    .getChildFile (juce::String (name) + ".rcp");
        ASSERT_TRUE (presetFile.existsAsFile()) << presetFile.getFullPathName();
        const auto fromTool = renderWithTool (signal, { "--preset", presetFile.getFullPathName() });
        EXPECT_LE (largestDifference (fromPorts, fromTool), 1.0e-6f);
    }
}

// Block by block, one parameter (the low band's gain) between a host that sets its port and
// changes made inside the plug-in: a port applies only when the host has changed it since the
// last block; values beyond the range are clamped; NaN is no value.
TEST_F (Lv2ControlPorts, APortAppliesOnlyWhenTheHostHasChangedIt)
{
    Instance host (world);
    ASSERT_TRUE (host.isValid());
    const auto lowGain = [&] { return host.parameters()["knob5"]; };

    // A state in which the low band's gain is -7, as another instance saves it.
    Instance other (world);
    other.setPort ("knob5", -7.0f);
    other.runSilence();
    const auto stateAtMinusSeven = other.stateBlob();

    const auto mudCut = world.preset ("Mud Cut");
    ASSERT_NE (mudCut, nullptr);
    Instance probe (world);
    probe.applyPortValues (mudCut.get());
    const double mudCutLowGain = probe.port ("knob5");

    struct Step
    {
        const char* what;
        std::function<void()> act;
        double expected;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const Step steps[] = {
        { "nothing set: the default", [] {}, 0.0 },
        { "the host sets the port", [&] { host.setPort ("knob5", 4.0f); }, 4.0 },
        { "the host restores a state", [&] { host.restoreBlob (stateAtMinusSeven); }, -7.0 },
        { "the port, untouched, does not pull it back", [] {}, -7.0 },
        { "the host writes the port's unchanged value", [&] { host.setPort ("knob5", 4.0f); }, -7.0 },
        { "the host changes the port", [&] { host.setPort ("knob5", 5.0f); }, 5.0 },
        { "a preset restored with its port values", [&] { host.restore (mudCut.get()); }, mudCutLowGain },
        { "beyond the range", [&] { host.setPort ("knob5", 100.0f); }, 10.0 },
        { "NaN", [&] { host.setPort ("knob5", nan); }, 10.0 },
        { "minus infinity", [&] { host.setPort ("knob5", -infinity); }, -10.0 },
        { "a state again", [&] { host.restoreBlob (stateAtMinusSeven); }, -7.0 },
        { "NaN is no change", [&] { host.setPort ("knob5", nan); }, -7.0 },
        { "nor is the last value seen before it", [&] { host.setPort ("knob5", -infinity); }, -7.0 },
        { "within the range", [&] { host.setPort ("knob5", 2.5f); }, 2.5 },
        // As Qtractor's controls do for a track it neither plays nor monitors: no block between.
        { "set, a state, and set back to the value seen last, before a block",
          [&]
          {
              host.setPort ("knob5", 8.0f);
              host.restoreBlob (stateAtMinusSeven);
              host.setPort ("knob5", 2.5f);
          },
          2.5 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        host.runSilence();
        EXPECT_DOUBLE_EQ (lowGain(), step.expected);
    }
}

// A switch's port is toggled: on above zero, off at or below it, as LV2 defines it.
TEST_F (Lv2ControlPorts, ASwitchsPortIsOnAboveZero)
{
    Instance host (world);
    ASSERT_TRUE (host.isValid());
    const std::pair<float, double> steps[] = {
        { 0.3f, 1.0 }, { 0.0f, 0.0 }, { 1.0f, 1.0 }, { -2.0f, 0.0 }, { 0.6f, 1.0 }
    };
    for (const auto& [portValue, expected] : steps)
    {
        host.setPort ("lcutswitcH_power", portValue);
        host.runSilence();
        EXPECT_EQ (host.parameters()["lcutswitcH power"], expected) << portValue;
    }
}

// The preset restored with its port values leaves every parameter where its port says.
TEST_F (Lv2ControlPorts, APresetRestoredByAHostLeavesEveryParameterAtItsPortValue)
{
    const auto preset = world.preset ("Vocal Presence");
    ASSERT_NE (preset, nullptr);
    Instance host (world);
    ASSERT_TRUE (host.isValid());
    host.restore (preset.get());
    host.runSilence();
    const auto parameters = host.parameters();
    ASSERT_EQ (parameters.size(), 26u);
    for (const auto& [id, value] : parameters)
    {
        const auto symbol = id.replaceCharacter (' ', '_');
        EXPECT_FLOAT_EQ ((float) value, host.port (symbol.toRawUTF8())) << id;
    }
}
} // namespace
