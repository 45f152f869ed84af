// The factory bank: written once into a new preset folder, as ordinary preset files.
#include "FactoryPresets.h"
#include "PresetTestSupport.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"

#include <map>

namespace
{
// The whole saved state as bytes, so two processors compare equal only when every saved field
// matches.
juce::MemoryBlock blobOf (RodarororAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

juce::File folder()
{
    // Each test's processors use this folder. The fixture deletes its parent before and after each
    // test, so every test starts with no folder.
    return ProcessorPresetManager::defaultPresetFolder();
}

juce::File fileOf (const factorypresets::Preset& preset)
{
    return folder().getChildFile (juce::String (preset.name) + ".rcp");
}

class FactoryPresets : public ::testing::Test
{
protected:
    FactoryPresets() { folder().getParentDirectory().deleteRecursively(); }
    ~FactoryPresets() override { folder().getParentDirectory().deleteRecursively(); }
};
} // namespace

TEST_F (FactoryPresets, ANewFolderGetsTheBankBesideAnUnchangedDefault)
{
    // Constructing a processor on a missing folder is what writes the bank.
    RodarororAudioProcessor first;
    for (const auto& preset : factorypresets::bank())
        EXPECT_TRUE (fileOf (preset).existsAsFile()) << preset.name;

    // The instance that wrote the bank is left in the default state, and so is the default preset.
    RodarororAudioProcessor second;
    // A second processor, made once the folder exists, saves the same bytes as the first, and the
    // Default preset file holds those bytes too.
    EXPECT_EQ (blobOf (first), blobOf (second));
    juce::MemoryBlock defaultPreset;
    ASSERT_TRUE (folder().getChildFile ("Default.rcp").loadFileAsData (defaultPreset));
    EXPECT_EQ (defaultPreset, blobOf (second));

    // The box lists the bank like any other presets.
    PresetBox box (*first.presetManager);
    // The bank plus Default, with Default selected.
    EXPECT_EQ (box.getNumItems(), (int) factorypresets::bank().size() + 1);
    EXPECT_EQ (box.getText(), "Default");
}

TEST_F (FactoryPresets, EachLoadsToExactlyItsTableValuesAndNamesItself)
{
    // writer is constructed only so that the bank exists before each file is read by a fresh
    // processor.
    RodarororAudioProcessor writer;
    for (const auto& preset : factorypresets::bank())
    {
        SCOPED_TRACE (preset.name);
        RodarororAudioProcessor processor;
        juce::MemoryBlock content;
        ASSERT_TRUE (fileOf (preset).loadFileAsData (content));
        processor.setStateInformation (content.getData(), (int) content.getSize());

        // Expected values start from every parameter's default in plain units, and the preset's
        // entries then override them. An entry whose ID is not a parameter fails at once.
        std::map<juce::String, float> expected;
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            expected[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getDefaultValue());
        }
        for (const auto& [id, value] : preset.values)
        {
            ASSERT_EQ (expected.count (id), 1u) << id;
            expected[id] = value;
        }
        for (const auto& [id, value] : expected)
            EXPECT_NEAR (processor.valueTreeState->getRawParameterValue (id)->load(), value, 1e-5f) << id;

        const auto& state = processor.valueTreeState->state;
        EXPECT_EQ (state["Current_Selected_Preset"].toString(), preset.name);
        // A freshly loaded preset is named, and it is not marked as modified.
        EXPECT_FALSE (static_cast<bool> (state["Preset_Has_Been_Modified"]));

        // Written as Save would have written it after setting those values by hand.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        EXPECT_EQ (saved, content);
    }
}

TEST_F (FactoryPresets, AnExistingFolderIsLeftAloneAndNothingTheUserDidIsUndone)
{
    {
        // The scope destroys the first processor, which has written the bank, before the user's
        // changes are made.
        RodarororAudioProcessor first;
    }
    const auto& bank = factorypresets::bank();
    ASSERT_TRUE (fileOf (bank[0]).replaceWithText ("the user's own"));
    ASSERT_TRUE (fileOf (bank[1]).deleteFile());

    // A processor on an existing folder neither restores the overwritten file nor brings back the
    // deleted one.
    RodarororAudioProcessor later;

    EXPECT_EQ (fileOf (bank[0]).loadFileAsString(), "the user's own");
    EXPECT_FALSE (fileOf (bank[1]).exists());

    folder().deleteRecursively();
    folder().createDirectory();
    // An existing but empty folder gets only Default, not the bank.
    RodarororAudioProcessor onAnEmptyFolder;
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // Default alone
}

// Switching the power off and on compares like with like: pink noise at -18 dBFS RMS comes out
// within 1.5 dB of its level through every preset.
TEST_F (FactoryPresets, PlayPinkNoiseAtTheInputsLoudness)
{
    // Four seconds at 48 kHz. The first 48000 samples, one second, are left out so that the
    // filters and levels can settle.
    constexpr int length = 4 * 48000;
    const auto input = testsignals::pinkNoise (2, length, -18.0);
    const auto settled = 48000;

    for (const auto& preset : factorypresets::bank())
    {
        ProcessorHarness h;
        for (const auto& [id, value] : preset.values)
            h.set (id, value);
        h.processor.prepareToPlay (48000.0, 512);
        auto output = input;
        // The whole signal is processed in place in blocks of 512, the block size the processor
        // was prepared with.
        h.process (output, 512);

        // Both channels' powers are summed before the ratio, so the result is a stereo level
        // change: 10·log10 of the power ratio. For example, output power 1.41 times the input's
        // gives about +1.5 dB.
        double inputPower = 0.0, outputPower = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            inputPower += std::pow (testsignals::rms (input, ch, settled, length - settled), 2.0);
            outputPower += std::pow (testsignals::rms (output, ch, settled, length - settled), 2.0);
        }
        const auto changeDb = 10.0 * std::log10 (outputPower / inputPower);
        EXPECT_NEAR (changeDb, 0.0, 1.5) << preset.name;
    }
}
