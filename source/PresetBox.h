#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Saves the processor's state as preset files and keeps the two state-tree properties that say
// which preset is current and whether it has been changed since.
class ProcessorPresetManager
{
public:
    ProcessorPresetManager (juce::AudioProcessor& processorToUse,
                            juce::AudioProcessorValueTreeState& stateToUse,
                            const juce::File& folder,
                            const juce::String& extension);

    // The folder presets live in: "Harrowdale/Presets/Sombrix2" under the user's documents.
    static juce::File defaultPresetFolder();

    // Writes the processor's state to `file`, after naming it after the file and clearing its
    // modified flag. `listenerToExclude` is not told of those two property changes.
    void savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file);

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::Identifier presetModifiedId{ "Preset_Has_Been_Modified" };
    const juce::Identifier currentPresetId{ "Current_Selected_Preset" };
    juce::StringArray presetPaths;
    juce::File presetFolder;
    juce::String presetExtension;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorPresetManager)
};
