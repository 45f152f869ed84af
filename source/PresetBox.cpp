#include "PresetBox.h"

#include "FactoryPresets.h"
#include "StateReader.h"

#include <optional>

namespace
{
class NativePresetFileChooser final : public PresetFileChooser
{
public:
    void launch (const Request& request, std::function<void (const juce::File&)> onResult) override
    {
        // Replacing a chooser that is still open closes it without an answer; the one launched
        // last is kept until the next launch, since JUCE needs it alive until it has answered.
        chooser = std::make_unique<juce::FileChooser> (
            request.title, request.initialFileOrDirectory, request.filePatternsAllowed);
        chooser->launchAsync (request.flags,
                              [onResult = std::move (onResult)] (const juce::FileChooser& answered)
                              {
                                  const auto chosen = answered.getResult();
                                  onResult (chosen);
                              });
    }

private:
    std::unique_ptr<juce::FileChooser> chooser;
};

// The folder a (possibly linked) folder really is, as far as its own links go; empty for a chain
// of links too long to be anything but a loop.
juce::String realFolderPath (juce::File folder)
{
    for (int links = 0; links < 40; ++links)
    {
        if (!folder.isSymbolicLink())
            return folder.getFullPathName();
        folder = folder.getLinkedTarget();
    }
    return {};
}

// A property's value, or its absence, to be put back as it was.
struct SavedProperty
{
    SavedProperty (const juce::ValueTree& tree, const juce::Identifier& propertyName)
        : name (propertyName)
        , present (tree.hasProperty (propertyName))
        , value (tree[propertyName])
    {
    }

    void restore (juce::ValueTree& tree, juce::ValueTree::Listener* listenerToExclude) const
    {
        if (present)
            tree.setPropertyExcludingListener (listenerToExclude, name, value, nullptr);
        else
            tree.removeProperty (name, nullptr);
    }

    juce::Identifier name;
    bool present;
    juce::var value;
};

// Written beside the target and renamed over it, so a failed write never costs the user the file
// they already had.
bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& content)
{
    if (content.isEmpty() || file.isDirectory())
        return false;

    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);
        if (!stream.openedOk() || !stream.write (content.getData(), content.getSize()))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }

    // A short write (a full disk, a file-size limit) is not reported as an error by the stream.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (content.getSize()))
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

struct CaseInsensitiveLess
{
    bool operator() (const juce::String& a, const juce::String& b) const { return a.compareIgnoreCase (b) < 0; }
};
} // namespace

//==============================================================================
ProcessorPresetManager::ProcessorPresetManager (juce::AudioProcessor& processorToUse,
                                                juce::AudioProcessorValueTreeState& stateToUse,
                                                EditHistory& historyToUse,
                                                const juce::File& folder,
                                                const juce::String& extension)
    : processor (processorToUse)
    , valueTreeState (stateToUse)
    , editHistory (historyToUse)
    , presetFolder (folder)
    , presetExtension (extension)
    , fileChooser (std::make_unique<NativePresetFileChooser>())
{
    const auto isNewFolder = !presetFolder.exists();
    if (isNewFolder)
        presetFolder.createDirectory();

    valueTreeState.state.setProperty (currentPresetId, "Default", nullptr);
    valueTreeState.state.setProperty (presetModifiedId, false, nullptr);

    const auto defaultPreset = presetFolder.getChildFile ("Default" + presetExtension);
    if (!defaultPreset.existsAsFile())
        savePresetInternal (nullptr, defaultPreset);

    // Only into a folder this instance made: a factory preset the user deleted stays deleted.
    if (isNewFolder)
        writeFactoryPresets();
}

void ProcessorPresetManager::writeFactoryPresets()
{
    const auto defaultState = valueTreeState.copyState();
    for (const auto& preset : factorypresets::bank())
    {
        const auto file = presetFolder.getChildFile (preset.name + presetExtension);
        if (file.exists())
            continue;

        auto tree = factorypresets::stateOf (preset, defaultState, valueTreeState);
        tree.setProperty (currentPresetId, preset.name, nullptr);
        tree.setProperty (presetModifiedId, false, nullptr);
        juce::MemoryBlock blob;
        {
            juce::MemoryOutputStream stream (blob, false);
            tree.writeToStream (stream);
        }
        writeWholeFile (file, blob);
    }
}

juce::File ProcessorPresetManager::defaultPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Harrowdale/Presets/Sombrix2");
}

void ProcessorPresetManager::setFileChooser (std::unique_ptr<PresetFileChooser> chooserToUse)
{
    fileChooser = std::move (chooserToUse);
}

void ProcessorPresetManager::savePresetInternal (juce::ValueTree::Listener* listenerToExclude, juce::File file)
{
    if (file.getFullPathName().isEmpty())
    {
        askForSaveLocation ([this, listenerToExclude] (const juce::File& chosen)
                            { writePreset (listenerToExclude, chosen); });
        return;
    }

    writePreset (listenerToExclude, file);
}

void ProcessorPresetManager::savePreset (PresetBox& box)
{
    // The editor, and the box with it, may close while the dialog is open; the preset is saved
    // all the same.
    askForSaveLocation (
        [this, safeBox = juce::Component::SafePointer<PresetBox> (&box)] (const juce::File& chosen)
        {
            writePreset (safeBox.getComponent(), chosen);
            if (safeBox != nullptr)
                safeBox->refreshMenu();
        });
}

void ProcessorPresetManager::askForSaveLocation (std::function<void (const juce::File&)> onChosen)
{
    PresetFileChooser::Request request;
    request.title = "Choose output file location...";
    request.initialFileOrDirectory = presetFolder.getNonexistentChildFile ("New Preset", presetExtension, true);
    request.filePatternsAllowed = "*" + presetExtension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::warnAboutOverwriting;

    fileChooser->launch (request,
                         [onChosen = std::move (onChosen)] (const juce::File& chosen)
                         {
                             if (chosen != juce::File())
                                 onChosen (chosen);
                         });
}

void ProcessorPresetManager::writePreset (juce::ValueTree::Listener* listenerToExclude, const juce::File& file)
{
    // Taking the blob writes pending parameter changes into the tree, which marks the preset as
    // modified; writing them first keeps that mark out of the preset being saved.
    valueTreeState.copyState();

    // The blob must carry the new name and a clean flag, so they are set before it is taken; if
    // nothing gets stored they go back, so that the box never claims a save that did not happen.
    auto& state = valueTreeState.state;
    const SavedProperty nameBefore (state, currentPresetId), flagBefore (state, presetModifiedId);
    state.setPropertyExcludingListener (
        listenerToExclude, currentPresetId, file.getFileNameWithoutExtension(), nullptr);
    state.setPropertyExcludingListener (listenerToExclude, presetModifiedId, false, nullptr);

    // The parameter state alone: the host's session state also carries the other A/B slot,
    // which a preset never holds.
    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream stream (blob, false);
        valueTreeState.copyState().writeToStream (stream);
    }
    if (!writeWholeFile (file, blob))
    {
        nameBefore.restore (state, listenerToExclude);
        flagBefore.restore (state, listenerToExclude);
        return;
    }
    rememberCurrentPresetsSettings();
}

void ProcessorPresetManager::rememberCurrentPresetsSettings()
{
    rememberedPresetName = valueTreeState.state[currentPresetId].toString();
    rememberedPresetValues = normalisedValues (processor);
}

bool ProcessorPresetManager::isAtCurrentPresetsSettings() const
{
    return rememberedPresetName.isNotEmpty() &&
           rememberedPresetName == valueTreeState.state[currentPresetId].toString() &&
           rememberedPresetValues == normalisedValues (processor);
}

void ProcessorPresetManager::deleteSelectedPreset (PresetBox& box)
{
    const auto path = presetPaths[box.getSelectedItemIndex()];
    if (path.isEmpty())
        return;

    const juce::File file (path);
    if (!file.existsAsFile())
        return;

    // A preset that is still there after a failed removal stays the current one.
    if (!file.deleteFile() || file.exists())
        return;

    // The host may have replaced the state tree since the values were bound; the deletion has to
    // reach the tree in force.
    box.updateValueRefs();
    box.presetModifiedValue = false;
    box.currentPresetValue = juce::String();

    box.refreshMenu();
    box.setSelectedItemIndex (-1, juce::sendNotificationSync);
}

void ProcessorPresetManager::loadSelectedPreset (PresetBox& box)
{
    const auto index = box.getSelectedItemIndex();
    if (index == -1)
        return;

    const auto path = presetPaths[index];
    if (path.isEmpty() || !juce::File (path).exists())
    {
        PresetFileChooser::Request request;
        request.title = "Choose preset...";
        request.initialFileOrDirectory = presetFolder;
        request.filePatternsAllowed = "*" + presetExtension;
        request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

        fileChooser->launch (request,
                             [this, safeBox = juce::Component::SafePointer<PresetBox> (&box)] (const juce::File& chosen)
                             { loadPresetFile (safeBox, chosen); });
        return;
    }

    loadPresetFile (&box, juce::File (path));
}

void ProcessorPresetManager::loadPresetFile (juce::Component::SafePointer<PresetBox> box, const juce::File& file)
{
    // Changes that loading makes to the tree are not the user's. After a chooser the box may be
    // gone; the state is restored all the same.
    std::optional<juce::ScopedValueSetter<bool>> loading;
    if (box != nullptr)
        loading.emplace (box->isLoadingPreset, true);

    // A restore that takes replaces the tree; anything else leaves the one in force.
    const auto treeBefore = valueTreeState.state;
    if (const auto content = state::readStateFile (file, maxPresetFileBytes); content.has_value())
        editHistory.recordAsOneStep (
            [this, &content]
            { processor.setStateInformation (content->getData(), static_cast<int> (content->getSize())); });
    const auto loaded = valueTreeState.state != treeBefore;
    if (loaded)
        rememberCurrentPresetsSettings();

    if (box == nullptr)
        return;

    box->updateValueRefs();
    // The box names what is loaded, not the file that was picked and refused.
    if (!loaded)
        box->showCurrentPreset();
}

//==============================================================================
PresetBox::PresetBox (ProcessorPresetManager& manager)
    : juce::ComboBox (juce::String())
    , presetManager (manager)
    , presetFolder (manager.presetFolder)
    , presetExtension (manager.presetExtension)
{
    setTextWhenNothingSelected ("No Preset Selected");
    setTextWhenNoChoicesAvailable ("No Presets In Directory");
    onChange = [this] { presetManager.loadSelectedPreset (*this); };
    updateValueRefs();
    presetManager.valueTreeState.state.addListener (this);
    refreshMenu();
}

PresetBox::~PresetBox()
{
    presetManager.valueTreeState.state.removeListener (this);
}

void PresetBox::refreshMenu()
{
    presetManager.presetPaths.clearQuick();
    clear (juce::sendNotificationAsync);

    listedFolders.clear();
    populateMenu (*getRootMenu(), presetFolder);
    listedFolders.clear();
    nextItemId = 1;

    showCurrentPreset();
}

void PresetBox::showCurrentPreset()
{
    setText (currentPresetValue.toString(), juce::dontSendNotification);
    if (static_cast<bool> (presetModifiedValue.getValue()))
        showSelectedItemAsModified();
}

// The host restored a project's state while the box is open: the tree the values were bound to
// is no longer the processor's.
void PresetBox::valueTreeRedirected (juce::ValueTree&)
{
    if (isLoadingPreset)
        return;
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return stateFollower.triggerAsyncUpdate();
    updateValueRefs();
    showCurrentPreset();
}

void PresetBox::StateFollower::handleAsyncUpdate()
{
    box.updateValueRefs();
    box.showCurrentPreset();
}

void PresetBox::populateMenu (juce::PopupMenu& menu, const juce::File& folder)
{
    const auto realPath = realFolderPath (folder);
    if (realPath.isEmpty() || !listedFolders.insert (realPath).second)
        return;

    std::set<juce::String, CaseInsensitiveLess> presetFiles;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        if (file.hasFileExtension (presetExtension))
        {
            presetFiles.insert (file.getFullPathName());
        }
        else if (entry.isDirectory())
        {
            // Folders already listed elsewhere in this menu (reached again through a link) are
            // left out rather than shown as a second, empty sub-menu.
            if (listedFolders.count (realFolderPath (file)) != 0)
                continue;

            juce::PopupMenu subMenu;
            populateMenu (subMenu, file);
            menu.addSubMenu (file.getFileNameWithoutExtension(), subMenu, true);
        }
    }

    for (const auto& path : presetFiles)
    {
        menu.addItem (nextItemId++, juce::File (path).getFileNameWithoutExtension(), true, false);
        presetManager.presetPaths.add (path);
    }
}

void PresetBox::updateValueRefs()
{
    auto& state = presetManager.valueTreeState.state;
    currentPresetValue.referTo (state.getPropertyAsValue (presetManager.currentPresetId, nullptr, true));
    presetModifiedValue.referTo (state.getPropertyAsValue (presetManager.presetModifiedId, nullptr, true));
}

void PresetBox::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (isLoadingPreset)
        return;
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return stateFollower.triggerAsyncUpdate();

    auto& state = presetManager.valueTreeState.state;
    const auto isModified = static_cast<bool> (state[presetManager.presetModifiedId]);
    const auto currentPreset = state[presetManager.currentPresetId].toString();

    if (property == presetManager.presetModifiedId)
    {
        if (isModified)
            showSelectedItemAsModified();
        else
            setText (currentPreset, juce::sendNotificationAsync);
    }
    else if (property == presetManager.currentPresetId)
    {
        state.setProperty (presetManager.presetModifiedId, false, nullptr);
        refreshMenu();
    }
    else if (!isModified)
    {
        state.setProperty (presetManager.presetModifiedId, true, nullptr);
    }
    else if (presetManager.isAtCurrentPresetsSettings())
    {
        // Back where the preset left every setting: the preset as it is, with nothing to reload.
        state.setPropertyExcludingListener (this, presetManager.presetModifiedId, false, nullptr);
        setText (currentPreset, juce::dontSendNotification);
    }
}

void PresetBox::showSelectedItemAsModified()
{
    setText (getItemText (getSelectedItemIndex()) + "*", juce::dontSendNotification);
}

void PresetBox::selectNextPreset()
{
    const auto numItems = getNumItems();
    setSelectedItemIndex (numItems > 0 ? (getSelectedItemIndex() + 1) % numItems : -1, juce::sendNotificationAsync);
}

void PresetBox::selectPreviousPreset()
{
    const auto selected = getSelectedItemIndex();
    setSelectedItemIndex (selected > 0 ? selected - 1 : getNumItems() - 1, juce::sendNotificationAsync);
}
