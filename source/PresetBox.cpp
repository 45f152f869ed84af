#include "PresetBox.h"

ProcessorPresetManager::ProcessorPresetManager (juce::AudioProcessor& processorToUse,
                                                juce::AudioProcessorValueTreeState& stateToUse,
                                                const juce::File& folder,
                                                const juce::String& extension)
    : processor (processorToUse)
    , valueTreeState (stateToUse)
    , presetFolder (folder)
    , presetExtension (extension)
{
    if (!presetFolder.exists())
        presetFolder.createDirectory();

    valueTreeState.state.setProperty (currentPresetId, "Default", nullptr);
    valueTreeState.state.setProperty (presetModifiedId, false, nullptr);

    const auto defaultPreset = presetFolder.getChildFile ("Default" + presetExtension);
    if (!defaultPreset.existsAsFile())
        savePresetInternal (nullptr, defaultPreset);
}

juce::File ProcessorPresetManager::defaultPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Harrowdale/Presets/Sombrix2");
}

void ProcessorPresetManager::savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file)
{
    if (file.getFullPathName().isEmpty())
        return; // asking the user for a location belongs to the editor's Save action

    auto& state = valueTreeState.state;
    state.setPropertyExcludingListener (
        listenerToExclude, currentPresetId, file.getFileNameWithoutExtension(), nullptr);
    state.setPropertyExcludingListener (listenerToExclude, presetModifiedId, false, nullptr);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    // Written beside the target and renamed over it, so a failed write never costs the user
    // the preset they already had.
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);
        if (!stream.openedOk() || blob.isEmpty() || !stream.write (blob.getData(), blob.getSize()))
            return;
        stream.flush();
        if (stream.getStatus().failed())
            return;
    }
    temporary.overwriteTargetFileWithTemporary();
}
