// The factory bank in the hosts' own preset menus: the LV2 bundle's presets and the .vstpreset
// files leave the plug-in exactly as its own preset box leaves it after loading the same preset
// file.
#include "HostingSupport.h"

#include <map>

namespace
{
using PresetFiles = std::map<juce::String, juce::ValueTree>; // preset name -> its file's state

juce::String nameOf (const juce::ValueTree& state)
{
    return state["Current_Selected_Preset"].toString();
}

// What loading a preset file in the plug-in's own box restores: every parameter's value and the
// two preset properties, so that the box shows the preset's name without "*".
void expectStateOfPresetFile (const juce::ValueTree& restored, const juce::ValueTree& presetFile)
{
    ASSERT_TRUE (restored.isValid());
    EXPECT_EQ (restored.getType(), presetFile.getType());
    EXPECT_EQ (nameOf (restored), nameOf (presetFile));
    ASSERT_TRUE (restored.hasProperty ("Preset_Has_Been_Modified"));
    EXPECT_FALSE ((bool) restored["Preset_Has_Been_Modified"]);

    EXPECT_EQ (presetFile.getNumChildren(), 26);
    for (const auto& parameter : presetFile)
    {
        const auto id = parameter["id"].toString();
        const auto held = restored.getChildWithProperty ("id", id);
        ASSERT_TRUE (held.isValid()) << id;
        EXPECT_EQ ((double) held["value"], (double) parameter["value"]) << nameOf (presetFile) << ": " << id;
    }
}

// What a VST3 host does with a preset file the user picks: the framework's host checks the file's
// class ID against the plug-in's before it hands the component state over.
bool loadVst3PresetFile (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& presetFile)
{
    struct : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (*content); }
        const juce::MemoryBlock* content = nullptr;
        bool loaded = false;
    } visitor;
    visitor.content = &presetFile;
    plugin.getExtensions (visitor);
    return visitor.loaded;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

// The host's own view of the sound: the low band's gain (-10 to +10 dB, linear) as the host's
// automation lane shows it. The plug-in tells the host that its values changed once the preset's
// load has returned, with a message: the queue turns until the host's value follows, or a bound
// keeps a host that never learns it from hanging.
void expectHostShowsLowGainOf (juce::AudioPluginInstance& plugin, const juce::ValueTree& presetFile)
{
    const auto decibels = (double) presetFile.getChildWithProperty ("id", "knob5")["value"];
    const auto expected = (decibels + 10.0) / 20.0;
    auto* lowGain = parameterNamed (plugin, "LBandGain");
    ASSERT_NE (lowGain, nullptr);
    for (int attempt = 0; attempt < 400 && std::abs (lowGain->getValue() - expected) > 1e-5; ++attempt)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (5);
    }
    EXPECT_NEAR (lowGain->getValue(), expected, 1e-5) << nameOf (presetFile);
}

// "Default" last, so that it is applied over another preset's values rather than over the
// defaults a fresh instance has anyway.
juce::StringArray defaultLast (juce::StringArray names)
{
    names.sort (false);
    names.removeString ("Default");
    names.add ("Default");
    return names;
}

class HostPresetMenus : public ::testing::Test
{
protected:
    // The preset files a plug-in writes into the new preset folder of the test's private home:
    // "Default" and the factory bank.
    void SetUp() override
    {
        manager.addDefaultFormats();
        presetFolder().getParentDirectory().deleteRecursively();
        { // a hosted instance's set-up writes them
            auto writer = load (formats[0], manager);
            ASSERT_NE (writer, nullptr);
        }
        for (const auto& file : presetFolder().findChildFiles (juce::File::findFiles, false, "*.rcp"))
        {
            juce::MemoryBlock content;
            ASSERT_TRUE (file.loadFileAsData (content));
            const auto state = parseState (content);
            ASSERT_EQ (nameOf (state), file.getFileNameWithoutExtension());
            presetFiles[file.getFileNameWithoutExtension()] = state;
        }
        ASSERT_EQ (presetFiles.size(), 16u);
        ASSERT_EQ (presetFiles.count ("Default"), 1u);
    }

    static juce::File presetFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
            .getChildFile ("Harrowdale/Presets/Sombrix2");
    }

    juce::StringArray presetNames() const
    {
        juce::StringArray names;
        for (const auto& entry : presetFiles)
            names.add (entry.first);
        return names;
    }

    juce::AudioPluginFormatManager manager;
    PresetFiles presetFiles;
};
} // namespace

TEST_F (HostPresetMenus, Lv2infoListsDefaultAndTheFactoryBankByName)
{
    setenv ("LV2_PATH", SOMBRIX2_LV2_DIR, 1);
    juce::ChildProcess lv2info;
    ASSERT_TRUE (lv2info.start (juce::StringArray{ "lv2info", formats[1].target }));
    const auto output = lv2info.readAllProcessOutput();
    ASSERT_EQ (lv2info.getExitCode(), 0u) << output;

    // "Presets:" ends its line; one label a line follows, up to the blank line before the ports.
    juce::StringArray lines, listed;
    lines.addLines (output.fromFirstOccurrenceOf ("Presets:", false, false));
    for (int line = 1; line < lines.size() && lines[line].trim().isNotEmpty(); ++line)
        listed.add (lines[line].trim());
    listed.sort (false);
    EXPECT_EQ (listed, presetNames()) << output;
}

TEST_F (HostPresetMenus, EachLv2PresetLeavesWhatItsPresetFileLeaves)
{
    auto plugin = load (formats[1], manager);
    ASSERT_NE (plugin, nullptr);

    // JUCE's LV2 host lists a plug-in's presets as its programs and applies them with lilv's
    // state API, as LV2 hosts do.
    std::map<juce::String, int> programs;
    for (int program = 0; program < plugin->getNumPrograms(); ++program)
        programs[plugin->getProgramName (program)] = program;
    juce::StringArray listed;
    for (const auto& entry : programs)
        listed.add (entry.first);
    ASSERT_EQ (listed, presetNames());

    for (const auto& name : defaultLast (presetNames()))
    {
        SCOPED_TRACE (name);
        plugin->setCurrentProgram (programs[name]);
        settle (*plugin);
        expectStateOfPresetFile (pluginStateOfLv2 (*plugin), presetFiles[name]);
    }
}

TEST_F (HostPresetMenus, EachVst3PresetFileLeavesWhatItsPresetFileLeaves)
{
    const juce::File folder (SOMBRIX2_VST3_PRESET_DIR);
    juce::StringArray files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        files.add (file.getFileNameWithoutExtension());
    files.sort (false);
    ASSERT_EQ (files, presetNames());

    auto plugin = load (formats[0], manager);
    ASSERT_NE (plugin, nullptr);
    for (const auto& name : defaultLast (presetNames()))
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock content;
        ASSERT_TRUE (folder.getChildFile (name + ".vstpreset").loadFileAsData (content));
        ASSERT_TRUE (loadVst3PresetFile (*plugin, content));
        settle (*plugin);

        // The plug-in hands back the very component state the file carries, wrapper's data and
        // all.
        const auto componentState = componentStateOfVst3 (*plugin);
        EXPECT_EQ (componentState, componentChunkOf (content));
        expectStateOfPresetFile (parseState (componentState), presetFiles[name]);
        expectHostShowsLowGainOf (*plugin, presetFiles[name]);
    }
}
