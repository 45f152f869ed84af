#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "EditHistory.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

class PresetBox;

// Asks the user for a file on behalf of the preset actions. Plug-ins cannot run modal loops, so
// the answer always arrives later; the default shows the platform's dialog.
class PresetFileChooser
{
public:
    struct Request
    {
        juce::String title;
        juce::File initialFileOrDirectory;
        juce::String filePatternsAllowed;
        int flags = 0;
    };

    virtual ~PresetFileChooser() = default;

    // Returns at once. `onResult` runs later on the message thread with the chosen file, or with
    // juce::File() when the user cancels; it never runs once the chooser has been destroyed.
    virtual void launch (const Request& request, std::function<void (const juce::File&)> onResult) = 0;
};

// Saves the processor's state as preset files and keeps the two state-tree properties that say
// which preset is current and whether it has been changed since.
class ProcessorPresetManager
{
public:
    // Presets loaded in the box are recorded in `historyToUse` as one step each.
    ProcessorPresetManager (juce::AudioProcessor& processorToUse,
                            juce::AudioProcessorValueTreeState& stateToUse,
                            EditHistory& historyToUse,
                            const juce::File& folder,
                            const juce::String& extension);

    // The folder presets live in: "Harrowdale/Presets/Sombrix2" under the user's documents.
    static juce::File defaultPresetFolder();

    // Preset files are a few kilobytes; anything beyond this is not one of ours and is not read.
    static constexpr juce::int64 maxPresetFileBytes = 4 * 1024 * 1024;

    // Writes the processor's state to `file`, after naming it after the file and clearing its
    // modified flag. `listenerToExclude` is not told of those two property changes. With an empty
    // path the user is asked for a file first, and the listener must outlive that question.
    void savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file);

    // The editor's Save button: always asks where to save, then lists the new preset in the box.
    void savePreset (PresetBox& box);

    // The editor's Delete button: removes the file of the box's selected preset.
    void deleteSelectedPreset (PresetBox& box);

    // The box's change handler: restores the state from the selected preset's file, asking the
    // user for a file when that one has gone.
    void loadSelectedPreset (PresetBox& box);

    void setFileChooser (std::unique_ptr<PresetFileChooser> chooserToUse);

    // True when every parameter holds the value the current preset gave it when it was loaded or
    // saved here: the user has come back to the preset, which is then no longer modified.
    bool isAtCurrentPresetsSettings() const;

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    EditHistory& editHistory;
    const juce::Identifier presetModifiedId{ "Preset_Has_Been_Modified" };
    const juce::Identifier currentPresetId{ "Current_Selected_Preset" };
    juce::StringArray presetPaths;
    juce::File presetFolder;
    juce::String presetExtension;

private:
    void writeFactoryPresets();
    void askForSaveLocation (std::function<void (const juce::File&)> onChosen);
    void writePreset (juce::ValueTree::Listener* listenerToExclude, const juce::File& file);
    void loadPresetFile (juce::Component::SafePointer<PresetBox> box, const juce::File& file);

    void rememberCurrentPresetsSettings();

    std::unique_ptr<PresetFileChooser> fileChooser;

    // What the preset of this name set every parameter to, as normalised values. A state the
    // host restores may name another preset, whose values this instance has not seen.
    juce::String rememberedPresetName;
    std::vector<float> rememberedPresetValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorPresetManager)
};

// The drop-down of presets: mirrors the preset folder (sub-folders as sub-menus), loads the
// chosen preset and shows the current preset's name, with "*" once the state has changed.
class PresetBox final : public juce::ComboBox, public juce::ValueTree::Listener
{
public:
    explicit PresetBox (ProcessorPresetManager& manager);
    ~PresetBox() override;

    void refreshMenu();
    void populateMenu (juce::PopupMenu& menu, const juce::File& folder);
    void updateValueRefs();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    // Shows the current preset's name, with "*" when the state has changed since, without
    // loading anything.
    void showCurrentPreset();

    // The editor's Previous and Next buttons; both wrap around.
    void selectPreviousPreset();
    void selectNextPreset();

    ProcessorPresetManager& presetManager;
    bool isLoadingPreset = false;
    int nextItemId = 1;
    juce::File presetFolder;
    juce::String presetExtension;
    juce::Value presetModifiedValue;
    juce::Value currentPresetValue;

private:
    void showSelectedItemAsModified();

    // A host may restore the state from a thread of its own while the editor is open: the box
    // follows on the message thread.
    struct StateFollower final : juce::AsyncUpdater
    {
        explicit StateFollower (PresetBox& boxToUpdate)
            : box (boxToUpdate)
        {
        }
        ~StateFollower() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;
        PresetBox& box;
    } stateFollower{ *this };

    // Real paths of the folders listed by the rebuild in progress, so that a symbolic link back
    // up the tree neither recurses for ever nor lists a folder twice.
    std::set<juce::String> listedFolders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
