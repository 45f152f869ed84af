/*
 * Checks the processor's fixed host-facing behaviour without listening to audio: identity and bus
 * answers, the single program, the accepted layouts, MIDI passthrough, and the preset folder and
 * default preset that construction creates or leaves alone. The preset tests share one folder on
 * disk, so each deletes or prepares it first, and the last one removes the file it planted.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with exactly one input bus and one output bus, which is the shape
// checkBusesLayoutSupported is asked about below.
juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (ProcessorShell, AnswersTheHostsIdentityQuestions)
{
    RodarororAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Sombrix2");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.oversamplingChoices, juce::StringArray ("off", "2x", "4x", "8x"));
}

TEST (ProcessorShell, HasOneProgramNamedDefaultThatCannotBeChangedOrRenamed)
{
    RodarororAudioProcessor processor;
    // An out-of-range program index and a rename are both expected to be ignored.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (ProcessorShell, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    RodarororAudioProcessor processor;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::createLCR(), Set::createLCR(), false },
    };
    for (const auto& c : cases)
    {
        // Labels any failure with its layout pair, since every case shares one expectation line.
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted);
    }
}

TEST (ProcessorShell, LeavesTheMidiBufferUntouched)
{
    RodarororAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();
    juce::MidiBuffer midi;
    // A note-on at sample 3 must come back unchanged in kind and position after processing.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    processor.processBlock (audio, midi);
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());
    EXPECT_EQ ((*midi.begin()).samplePosition, 3);
}

TEST (ProcessorShell, FirstInstanceCreatesThePresetFolderAndTheDefaultPreset)
{
    const auto folder = ProcessorPresetManager::defaultPresetFolder();
    // Removes the folder two levels above the preset folder, so construction runs as on a first
    // install.
    folder.getParentDirectory().getParentDirectory().deleteRecursively();

    RodarororAudioProcessor processor;
    const auto defaultPreset = folder.getChildFile ("Default.rcp");
    ASSERT_TRUE (defaultPreset.existsAsFile());
    EXPECT_TRUE (folder.getFullPathName().endsWith ("Documents/Harrowdale/Presets/Sombrix2"));
    EXPECT_EQ (processor.presetManager->presetFolder, folder);
    EXPECT_EQ (processor.presetManager->presetExtension, ".rcp");
    // The freshly written default preset is not expected in the path list.
    EXPECT_TRUE (processor.presetManager->presetPaths.isEmpty());

    const auto& state = processor.valueTreeState->state;
    EXPECT_EQ (state["Current_Selected_Preset"].toString(), "Default");
    EXPECT_FALSE (static_cast<bool> (state["Preset_Has_Been_Modified"]));

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    juce::MemoryBlock saved;
    ASSERT_TRUE (defaultPreset.loadFileAsData (saved));
    // The file on disk must match what getStateInformation returns, byte for byte.
    EXPECT_EQ (saved, blob);
}

TEST (ProcessorShell, LaterInstancesNeverRewriteAnExistingDefaultPreset)
{
    {
        // Makes sure Default.rcp exists before its content is replaced; the scope destroys this
        // instance at once.
        RodarororAudioProcessor first;
    }
    const auto defaultPreset = ProcessorPresetManager::defaultPresetFolder().getChildFile ("Default.rcp");
    ASSERT_TRUE (defaultPreset.replaceWithText ("edited by the user"));
    // A fixed old timestamp catches a rewrite even if that rewrite wrote identical text.
    const auto modified = juce::Time (2020, 1, 1, 0, 0);
    ASSERT_TRUE (defaultPreset.setLastModificationTime (modified));

    RodarororAudioProcessor second;
    EXPECT_EQ (defaultPreset.loadFileAsString(), "edited by the user");
    EXPECT_EQ (defaultPreset.getLastModificationTime(), modified);
}

TEST (ProcessorShell, AFileInPlaceOfThePresetFolderIsLeftAlone)
{
    const auto folder = ProcessorPresetManager::defaultPresetFolder();
    // Puts a plain file where the preset folder belongs; construction must neither replace it nor
    // fail to select the default preset.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    RodarororAudioProcessor processor;
    EXPECT_TRUE (folder.existsAsFile());
    EXPECT_EQ (folder.loadFileAsString(), "not a folder");
    EXPECT_EQ (processor.valueTreeState->state["Current_Selected_Preset"].toString(), "Default");

    // Removes the planted file so that later runs find the path free.
    folder.deleteFile();
}
