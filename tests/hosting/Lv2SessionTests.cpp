// Sessions and host presets saved with an earlier LV2 (its parameters published as patch:writable
// properties, its values in the state alone) restore the same settings in this one, and a state
// from a later version restores what this version knows.
#include "Lv2HostSupport.h"

namespace
{
using lv2host::Instance;
using lv2host::World;

// What the fixture was saved with: 1.1.0 set by patch:Set messages, as a host's generic controls
// set it, then saved by lilv as jalv and Ardour save a plug-in's state. Every other parameter was
// at its default.
const std::map<juce::String, double> fixtureSettings = {
    { "knob1", 120.0 },
    { "knob5", 3.5 },
    { "knob2", 400.0 },
    { "knob6", -2.5 },
    { "knob10", 0.7 },
    { "knob4", 12000.0 },
    { "knob8", 4.0 },
    { "knob12", 60.0 },
    { "knob16", 1.4 },
    { "lcutswitcH power", 1.0 },
    { "dswitcH power", 1.0 },
    { "driveType power", 1.0 },
    { "knob15", 80.0 },
    { "knob14", -3.0 },
    { "os", 2.0 },
};

class Lv2Sessions : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE (world.plugin, nullptr) << "no Sombrix2 in LV2_PATH"; }

    // Every parameter as the fixture left it: its setting, or the port's default.
    std::map<juce::String, double> expectedFromFixture() const
    {
        std::map<juce::String, double> expected;
        Instance fresh (world);
        for (const auto& [id, value] : fresh.parameters())
        {
            const auto setting = fixtureSettings.find (id);
            expected[id] = setting != fixtureSettings.end() ? setting->second : value;
        }
        return expected;
    }

    std::unique_ptr<LilvState, decltype (&lilv_state_free)> fixture() const
    {
        const auto subject = world.uri ("urn:sombrix2:fixture:state-1.1.0");
        return { lilv_state_new_from_file (world.lilv(),
                                           &uridtable::mapFeatureData,
                                           subject.get(),
                                           SOMBRIX2_TEST_DATA_DIR "/lv2-state-1.1.0/state.ttl"),
                 lilv_state_free };
    }

    static void expectParameters (const std::map<juce::String, double>& actual,
                                  const std::map<juce::String, double>& expected)
    {
        ASSERT_EQ (expected.size(), 26u);
        for (const auto& [id, value] : expected)
        {
            const auto found = actual.find (id);
            ASSERT_NE (found, actual.end()) << id;
            EXPECT_FLOAT_EQ ((float) found->second, (float) value) << id;
        }
    }

    World world;
};

TEST_F (Lv2Sessions, AStateSavedByAHostFromVersion110RestoresExactlyAndStays)
{
    const auto state = fixture();
    ASSERT_NE (state, nullptr);
    Instance host (world);
    ASSERT_TRUE (host.isValid());
    host.restore (state.get());
    expectParameters (host.parameters(), expectedFromFixture());

    // The new ports, still at their defaults, leave the restored settings alone block after block.
    for (int block = 0; block < 4; ++block)
        host.runSilence();
    expectParameters (host.parameters(), expectedFromFixture());
}

TEST_F (Lv2Sessions, AStateFromALaterVersionRestoresTheParametersThisVersionKnows)
{
    const auto state = fixture();
    ASSERT_NE (state, nullptr);
    Instance saver (world);
    saver.restore (state.get());
    const auto saved = saver.stateBlob();
    auto later = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    ASSERT_TRUE (later.isValid());

    // A parameter and a property this version lacks, and one it knows, changed.
    later.appendChild (juce::ValueTree ("PARAM", { { "id", "knob99" }, { "value", 3.0 } }), nullptr);
    later.setProperty ("Later_Setting", "tape", nullptr);
    later.getChildWithProperty ("id", "knob5").setProperty ("value", 1.5, nullptr);
    juce::MemoryOutputStream blob;
    later.writeToStream (blob);

    Instance host (world);
    ASSERT_TRUE (host.isValid());
    host.restoreBlob (blob.getMemoryBlock());
    host.runSilence();
    auto expected = expectedFromFixture();
    expected["knob5"] = 1.5;
    expectParameters (host.parameters(), expected);
}
} // namespace
