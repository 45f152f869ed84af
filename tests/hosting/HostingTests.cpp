// Loads the built VST3 and LV2 bundles through JUCE's own hosting classes, as a host would.
#include "HostingSupport.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
// Each test runs once per entry of formats. Instances come from load(), which has already called
// prepareToPlay at 48 kHz with 256-sample blocks, so a test that needs other settings prepares
// again.
class Hosted : public ::testing::TestWithParam<Format>
{
protected:
    // load() only looks through the manager's registered formats, so without this every loadPlugin
    // would return null.
    void SetUp() override { manager.addDefaultFormats(); }

    std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
    {
        auto instance = load (GetParam(), manager);
        // EXPECT rather than ASSERT, because a fatal assertion cannot return a value here. Callers
        // check for null themselves with ASSERT_NE.
        EXPECT_NE (instance, nullptr) << "could not load " << GetParam().target;
        return instance;
    }

    // Parameter names are compared after truncation to 64 characters, and the first match wins. A
    // miss records a test failure and returns nullptr.
    static juce::AudioProcessorParameter* find (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (64) == name)
                return parameter;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    juce::AudioPluginFormatManager manager;
};
} // namespace

TEST_P (Hosted, ShowsItsNameAndItsTwentySixParameters)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Sombrix2");

    juce::StringArray names;
    for (auto* parameter : plugin->getParameters())
        names.add (parameter->getName (64));

    // These are the names in the processor's index order. The VST3 check further down compares
    // them position by position.
    const juce::StringArray expected{ "Input Gain",       "Output Gain",     "Dry/Wet",       "LBandFreq",
                                      "MBandFreq",        "HBandFreq",       "AirBandFreq",   "LBandGain",
                                      "MBandGain",        "HBandGain",       "AirBandGain",   "LBandQ",
                                      "MBandQ",           "HBandQ",          "LoFreq Cut",    "Heat",
                                      "poweR  Power",     "driveType Power", "prePost Power", "dswitcH Power",
                                      "lcutswitcH Power", "lswitcH Power",   "mswitcH Power", "hswitcH Power",
                                      "aswitcH Power",    "OverSampling" };
    // The wrappers may add a host-side bypass of their own; nothing else.
    auto extra = names;
    // removeString drops every "Bypass". If the remaining count equals the expected count and
    // every expected name is present, no other extra parameter was added.
    extra.removeString ("Bypass");
    EXPECT_EQ (extra.size(), expected.size()) << names.joinIntoString (", ");
    for (const auto& name : expected)
        EXPECT_TRUE (names.contains (name)) << name;

    // VST3 keeps the processor's index order (LV2 hosts list parameters by their own rule).
    if (juce::String (GetParam().name) == "VST3")
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ (names[i], expected[i]) << "parameter " << i;
}

namespace
{
// What a VST3 host that reads the plug-in's unit information (as Steinberg's validator does)
// lists in its program menu.
juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& plugin)
{
    // getExtensions calls visitVST3Client only when the instance is hosted as VST3. For any other
    // format the component stays null and the function returns an empty list.
    struct : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    auto* component = visitor.component;

    Steinberg::Vst::IUnitInfo* units = nullptr;
    // A successful queryInterface adds a reference, which the release call below gives back. On
    // failure there is nothing to release.
    if (component == nullptr || component->queryInterface (Steinberg::Vst::IUnitInfo_iid,
                                                           reinterpret_cast<void**> (&units)) != Steinberg::kResultOk)
        return {};

    juce::StringArray names;
    // Names are gathered across every program list in turn. getProgramName takes the list's id
    // from its info, not the loop index.
    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info{};
        EXPECT_EQ (units->getProgramListInfo (list, info), Steinberg::kResultOk);
        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            // String128 is a zero-initialised array of 128 UTF-16 units, and it is read up to its
            // terminator.
            Steinberg::Vst::String128 name{};
            EXPECT_EQ (units->getProgramName (info.id, program, name), Steinberg::kResultOk);
            names.add (juce::String (
                juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
        }
    }
    units->release();
    return names;
}
} // namespace

TEST (HostedVST3, ListsOneProgramNamedDefault)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();
    auto plugin = load (formats[0], manager);
    ASSERT_NE (plugin, nullptr);

    // The rename below goes through the host. The unit info must still report "Default"
    // afterwards, so the rename never reaches the VST3 program list.
    EXPECT_EQ (vst3ProgramNames (*plugin), juce::StringArray ("Default"));
    plugin->changeProgramName (0, "Renamed");
    EXPECT_EQ (vst3ProgramNames (*plugin), juce::StringArray ("Default"));
}

TEST_P (Hosted, AcceptsMonoAndStereoAndRefusesMixedLayouts)
{
    auto plugin = loadPlugin();
    // load() left the instance prepared, hence the release call before asking about layouts.
    ASSERT_NE (plugin, nullptr);
    // A host asks for layouts while the plug-in is not playing.
    plugin->releaseResources();
    using Set = juce::AudioChannelSet;
    const auto layout = [] (const Set& in, const Set& out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    };
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    // An LV2 bundle declares a fixed set of ports: it is the stereo plug-in only.
    if (juce::String (GetParam().name) == "VST3")
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    // Mismatched input and output channel counts are refused in both formats.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
}

// The host's own bypass (the switch a VST3 host puts on every plug-in) keeps the signal as late
// as the latency the host compensates, once it has faded in.
TEST (HostedVST3, TheHostsBypassDelaysByTheReportedLatency)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();
    auto plugin = load (formats[0], manager);
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    // Setting the normalised value to 1.0 selects the top of the range, which the comment names as
    // 8x. At 48 kHz that should give the latency of 4 samples asserted below.
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) == "OverSampling")
            parameter->setValueNotifyingHost (1.0f); // 8x
    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // The change of factor reaches the plug-in with a block, and its latency comes back to the
    // host with a message the wrapper posts.
    for (int attempt = 0; attempt < 500 && plugin->getLatencySamples() != 4; ++attempt)
    {
        // Each attempt processes one block, drains the message queue and sleeps 10 ms. With 500
        // attempts this bounds the wait at roughly 5 seconds.
        buffer.clear();
        plugin->processBlock (buffer, midi);
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (10);
    }
    ASSERT_EQ (plugin->getLatencySamples(), 4);

    // The bypass fades in over 10 ms: two blocks.
    bypass->setValueNotifyingHost (1.0f);
    // 10 ms at 48 kHz is 480 samples, which fits within these two 256-sample blocks. The next
    // block therefore runs fully bypassed.
    for (int block = 0; block < 2; ++block)
    {
        buffer.clear();
        plugin->processBlock (buffer, midi);
    }
    buffer.clear();
    // One impulse is placed on each channel at a different position. A pure 4-sample delay moves
    // them to 104 and 204 exactly, so exact float equality and zeros everywhere else can be
    // expected.
    buffer.setSample (0, 100, 0.5f);
    buffer.setSample (1, 200, 0.25f);
    plugin->processBlock (buffer, midi);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), i == 104 ? 0.5f : 0.0f) << i;
        EXPECT_EQ (buffer.getSample (1, i), i == 204 ? 0.25f : 0.0f) << i;
    }
    plugin->releaseResources();
}

TEST_P (Hosted, ProcessesBlocksIntoFiniteAudio)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int block = 0; block < 20; ++block)
    {
        // The phase is block * 512 + i, so the 0.05-radian-per-sample sine continues unbroken
        // across block boundaries.
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (0.05 * (block * 512 + i)));
        plugin->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
            energy += (double) buffer.getSample (1, i) * buffer.getSample (1, i);
        }
    }
    // A 0.5-amplitude sine has a mean square of 0.125. Over 20 × 512 = 10240 samples that comes to
    // about 1280, so 100 leaves wide room for level changes.
    EXPECT_GT (energy, 100.0); // the defaults pass the sine through
    plugin->releaseResources();
}

TEST_P (Hosted, StateRoundTripsBetweenTwoInstances)
{
    auto first = loadPlugin();
    auto second = loadPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // 0.8 is a normalised value. If the low gain maps linearly from −10 to +10 dB, this is +6 dB.
    find (*first, "LBandGain")->setValueNotifyingHost (0.8f);
    find (*first, "OverSampling")->setValueNotifyingHost (1.0f);
    // The changes only reach the plug-in inside processing calls. Without settle, the saved state
    // could still hold the old values.
    settle (*first);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    second->setStateInformation (state.getData(), (int) state.getSize());
    // The second instance is settled too, because restored values on an LV2-hosted instance take
    // effect through blocks.
    settle (*second);
    EXPECT_NEAR (find (*second, "LBandGain")->getValue(), 0.8f, 1e-4f);
    // The check is on the text rather than the normalised value, so it confirms that the restored
    // choice is the 8x one.
    EXPECT_EQ (find (*second, "OverSampling")->getCurrentValueAsText(), "8x");
}

// The name generator makes the instances read as VST3 and LV2 rather than 0 and 1.
INSTANTIATE_TEST_SUITE_P (Formats,
                          Hosted,
                          ::testing::ValuesIn (formats),
                          [] (const auto& info) { return std::string (info.param.name); });
