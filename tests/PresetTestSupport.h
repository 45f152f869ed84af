#pragma once

#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "PresetBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace juce
{
// JUCE's own message pump on Linux, the one MessageManager::runDispatchLoop turns; plug-in builds
// compile the modal loops out, so the tests turn it themselves.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Delivers every message already posted, such as the combo box's asynchronous change
// notifications, without waiting for anything.
inline void deliverPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Stands in for the user in front of a file dialog: records what each dialog would have shown and
// answers when the test says so.
class ScriptedFileChooser final : public PresetFileChooser
{
public:
    void launch (const Request& request, std::function<void (const juce::File&)> onResult) override
    {
        requests.push_back (request);
        pending = std::move (onResult);
    }

    bool isOpen() const { return pending != nullptr; }

    void choose (const juce::File& file) { std::exchange (pending, nullptr) (file); }
    void cancel() { choose (juce::File()); }

    std::vector<Request> requests;

private:
    std::function<void (const juce::File&)> pending;
};

// An empty preset folder, as a returning user's may be: a processor adds its "Default" preset
// there, not the factory bank that only a folder it creates itself receives.
struct FreshPresetFolder
{
    FreshPresetFolder()
    {
        ProcessorPresetManager::defaultPresetFolder().deleteRecursively();
        ProcessorPresetManager::defaultPresetFolder().createDirectory();
    }
};

// One processor on an empty preset folder (apart from the "Default" preset its set-up writes),
// with its file dialogs answered by the test and a preset box opened on demand.
class PresetTest : public ::testing::Test, private FreshPresetFolder
{
protected:
    PresetTest()
    {
        auto scripted = std::make_unique<ScriptedFileChooser>();
        chooser = scripted.get();
        manager().setFileChooser (std::move (scripted));
    }

    ~PresetTest() override
    {
        box.reset();
        deliverPendingMessages();
        folder().deleteRecursively();
    }

    static juce::File folder() { return ProcessorPresetManager::defaultPresetFolder(); }
    static juce::File presetFile (const juce::String& relativePath) { return folder().getChildFile (relativePath); }

    ProcessorPresetManager& manager() { return *processor.presetManager; }
    juce::ValueTree state() { return processor.valueTreeState->state; }
    juce::String currentPreset() { return state()[manager().currentPresetId].toString(); }
    bool isModified() { return static_cast<bool> (state()[manager().presetModifiedId]); }

    void openBox() { box = std::make_unique<PresetBox> (manager()); }

    static void setParameter (RodarororAudioProcessor& target, const char* id, float plainValue)
    {
        auto* parameter = target.valueTreeState->getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void setParameter (const char* id, float plainValue) { setParameter (processor, id, plainValue); }

    // What the value-tree state's timer does within half a second of a parameter change.
    void writeParametersToTree() { processor.valueTreeState->copyState(); }

    float inputGain() { return processor.valueTreeState->getRawParameterValue (ParameterIds::inputGain)->load(); }

    // Writes a preset whose input gain tells it apart, as another instance of the plug-in would.
    static juce::File makePreset (const juce::String& relativePath, float gainDb)
    {
        const auto file = presetFile (relativePath);
        file.getParentDirectory().createDirectory();
        RodarororAudioProcessor author;
        setParameter (author, ParameterIds::inputGain, gainDb);
        author.presetManager->savePresetInternal (nullptr, file);
        return file;
    }

    int itemIdOf (const juce::String& text)
    {
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == text)
                return box->getItemId (i);
        ADD_FAILURE() << "no item " << text;
        return 0;
    }

    // Chooses an item as a click in the pop-up menu would, and lets the change handler run.
    void choose (const juce::String& text)
    {
        box->setSelectedId (itemIdOf (text), juce::sendNotificationAsync);
        deliverPendingMessages();
    }

    RodarororAudioProcessor processor;
    ScriptedFileChooser* chooser = nullptr;
    std::unique_ptr<PresetBox> box;
};
