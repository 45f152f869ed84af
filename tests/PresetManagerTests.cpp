/*
 * Exercises the preset manager through a real processor, its preset box and a scripted file
 * dialog, on a preset folder that holds only the Default preset written at set-up. Each test
 * arranges files or parameters, then calls savePreset, deleteSelectedPreset or chooses a box item,
 * and answers any dialog through the chooser. It then compares file bytes, folder snapshots, the
 * tree's preset name and modified flag, and the box text. Box selections notify asynchronously, so
 * tests deliver pending messages before checking what the change handler did.
 */
#include "HostileBlobs.h"
#include "PresetTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The blob a host would store for this processor, compared byte for byte with preset files.
juce::MemoryBlock blobOf (RodarororAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    return content;
}

// Parses a preset as binary ValueTree data so tests can read its stored name and modified flag.
juce::ValueTree treeIn (const juce::File& file)
{
    const auto content = contentOf (file);
    return juce::ValueTree::readFromData (content.getData(), content.getSize());
}

// Every file under the folder with its content, to show that nothing was written or removed.
juce::StringPairArray snapshotOf (const juce::File& folder)
{
    juce::StringPairArray snapshot;
    // Recursive, keyed by full path with base64 content, so equal snapshots mean the same files
    // with the same bytes.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true))
        snapshot.set (entry.getFile().getFullPathName(), contentOf (entry.getFile()).toBase64Encoding());
    return snapshot;
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Removing the old file first leaves exactly these bytes as the content.
    file.deleteFile();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// While alive, every write past `bytes` into any file fails, as on a full disk.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        // A write crossing RLIMIT_FSIZE raises SIGXFSZ, which would end the test process; ignored,
        // the write fails with an error instead.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        // Only the soft limit is lowered, keeping the hard limit so the destructor may raise it
        // back.
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    // The limit in force before construction, restored by the destructor.
    rlimit previous{};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

using PresetSetUp = PresetTest;

// The fixture's processor already wrote Default.rcp; a second fresh instance's state must match it
// exactly.
TEST_F (PresetSetUp, FirstStartWritesTheDefaultPresetWithTheDefaultState)
{
    ASSERT_TRUE (folder().isDirectory());
    RodarororAudioProcessor fresh;
    EXPECT_EQ (contentOf (presetFile ("Default.rcp")), blobOf (fresh));
    EXPECT_EQ (currentPreset(), "Default");
    EXPECT_FALSE (isModified());
}

TEST_F (PresetSetUp, AnExistingDefaultPresetIsNeverRewritten)
{
    // Default.rcp now holds a 7 dB input gain, so rewriting it would change its bytes.
    const auto edited = makePreset ("Default.rcp", 7.0f);
    const auto editedContent = contentOf (edited);

    // Constructing runs the set-up again on a folder that already has Default.rcp.
    RodarororAudioProcessor secondStart;

    EXPECT_EQ (contentOf (edited), editedContent);
    EXPECT_EQ (secondStart.valueTreeState->state["Current_Selected_Preset"].toString(), "Default");
}

using PresetSave = PresetTest;

TEST_F (PresetSave, AsksWhereToSaveOfferingTheFirstFreeNewPresetName)
{
    struct Case
    {
        std::initializer_list<const char*> existing;
        const char* offered;
    };
    // Files accumulate across cases, so each case offers the first free name in the sequence New
    // Preset, New Preset(2), New Preset(3).
    const Case cases[] = {
        { {}, "New Preset.rcp" },
        { { "New Preset.rcp" }, "New Preset(2).rcp" },
        { { "New Preset.rcp", "New Preset(2).rcp" }, "New Preset(3).rcp" },
    };

    openBox();
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.offered);
        for (const juce::String name : testCase.existing)
            presetFile (name).create();
        // Cleared per case so the size check counts only this save's dialog.
        chooser->requests.clear();

        manager().savePreset (*box);

        ASSERT_EQ (chooser->requests.size(), 1u);
        const auto& request = chooser->requests.front();
        EXPECT_EQ (request.title, "Choose output file location...");
        EXPECT_EQ (request.initialFileOrDirectory, presetFile (testCase.offered));
        EXPECT_EQ (request.filePatternsAllowed, "*.rcp");
        EXPECT_EQ (request.flags,
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                       juce::FileBrowserComponent::warnAboutOverwriting);
        // Closes this dialog before the next case launches another.
        chooser->cancel();
    }
}

TEST_F (PresetSave, CancellingChangesNoFileNameOrFlag)
{
    openBox();
    setParameter (ParameterIds::midGain, 3.0f);
    // The parameter change reaches the tree only here, which marks the state modified and adds the
    // asterisk.
    writeParametersToTree();
    ASSERT_EQ (box->getText(), "Default*");
    const auto filesBefore = snapshotOf (folder());

    manager().savePreset (*box);
    chooser->cancel();
    // Any asynchronous reaction to the cancel would run here and show in the checks.
    deliverPendingMessages();

    EXPECT_EQ (snapshotOf (folder()), filesBefore);
    EXPECT_EQ (currentPreset(), "Default");
    EXPECT_TRUE (isModified());
    EXPECT_EQ (box->getText(), "Default*");
}

TEST_F (PresetSave, TheSavedPresetRestoresEveryParameterAndCarriesItsNameAndACleanFlag)
{
    openBox();
    juce::StringPairArray saved;
    const auto parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        // Each parameter goes far from its default (0.7 when the default is below half, else 0.2),
        // so a fresh instance could not match the saved values by chance.
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.7f : 0.2f);
        saved.set (parameter->paramID, juce::String (parameter->convertFrom0to1 (parameter->getValue())));
    }
    // The last change has not reached the tree when Save is clicked.
    EXPECT_EQ (box->getText(), "Default");

    manager().savePreset (*box);
    // The dialog callback runs inside choose, so the file exists right after it.
    chooser->choose (presetFile ("Mine.rcp"));

    const auto stored = treeIn (presetFile ("Mine.rcp"));
    EXPECT_EQ (stored["Current_Selected_Preset"].toString(), "Mine");
    EXPECT_EQ (stored["Preset_Has_Been_Modified"], juce::var (false));
    EXPECT_EQ (currentPreset(), "Mine");
    EXPECT_FALSE (isModified());
    EXPECT_EQ (box->getText(), "Mine");
    // The list was rebuilt to include Mine.rcp, and the box selects its path's index.
    EXPECT_EQ (box->getSelectedItemIndex(), manager().presetPaths.indexOf (presetFile ("Mine.rcp").getFullPathName()));

    // The rebuild's change notification loads the new preset back from its file.
    deliverPendingMessages();
    EXPECT_EQ (box->getText(), "Mine");
    EXPECT_FALSE (isModified());

    // After the rename, the loaded preset still reports Mine, showing that the name comes from the
    // stored property, not the file name.
    ASSERT_TRUE (presetFile ("Mine.rcp").moveFileTo (presetFile ("Renamed.rcp")));
    RodarororAudioProcessor other;
    PresetBox otherBox (*other.presetManager);
    for (int i = 0; i < otherBox.getNumItems(); ++i)
        if (otherBox.getItemText (i) == "Renamed")
            otherBox.setSelectedItemIndex (i, juce::sendNotificationAsync);
    deliverPendingMessages();

    for (auto* parameter : other.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        EXPECT_EQ (juce::String (ranged->convertFrom0to1 (ranged->getValue())), saved[ranged->paramID])
            << ranged->paramID;
    }
    // Flushes the loaded parameters into the tree before its properties are read.
    other.valueTreeState->copyState();
    EXPECT_EQ (other.valueTreeState->state["Current_Selected_Preset"].toString(), "Mine");
    EXPECT_EQ (other.valueTreeState->state["Preset_Has_Been_Modified"], juce::var (false));
    EXPECT_EQ (otherBox.getText(), "Renamed");
}

TEST_F (PresetSave, OverwritingLeavesOnlyTheNewState)
{
    const auto target = makePreset ("Old.rcp", 5.0f);
    const auto original = contentOf (target);
    // Doubles the old file so a save that did not truncate would leave trailing bytes and fail the
    // comparison.
    juce::MemoryBlock longer (original);
    longer.append (original.getData(), original.getSize());
    writeBytes (target, longer);
    openBox();

    manager().savePreset (*box);
    chooser->choose (target);

    EXPECT_EQ (contentOf (target), blobOf (processor));
    EXPECT_EQ (box->getText(), "Old");
}

TEST_F (PresetSave, AFailedWriteKeepsTheOldPresetAndTheNameAndMarkOfWhatIsStored)
{
    const auto target = makePreset ("Old.rcp", 5.0f);
    const auto oldContent = contentOf (target);
    openBox();
    setParameter (ParameterIds::inputGain, -12.0f);
    writeParametersToTree();
    ASSERT_EQ (box->getText(), "Default*");
    const auto filesBefore = snapshotOf (folder());

    {
        // In this scope writes past 64 bytes fail, so storing the state fails; the limit is lifted
        // before messages are delivered.
        const FileSizeLimit diskFull (64);
        manager().savePreset (*box);
        chooser->choose (target);
    }
    deliverPendingMessages();

    EXPECT_EQ (contentOf (target), oldContent);
    EXPECT_EQ (snapshotOf (folder()), filesBefore); // no temporary file left behind
    EXPECT_EQ (currentPreset(), "Default");
    EXPECT_TRUE (isModified());
    EXPECT_EQ (box->getText(), "Default*");
    // The parameter keeps its unsaved value, so the failed save reloaded nothing.
    EXPECT_NEAR (inputGain(), -12.0f, 0.01f);
}

TEST_F (PresetSave, SavesEvenWhenTheBoxClosedWhileTheDialogWasOpen)
{
    openBox();
    manager().savePreset (*box);
    // The box is destroyed before the dialog answers; the callback must still write the file and
    // set the name.
    box.reset();

    chooser->choose (presetFile ("Late.rcp"));

    EXPECT_EQ (contentOf (presetFile ("Late.rcp")), blobOf (processor));
    EXPECT_EQ (currentPreset(), "Late");
}

using PresetDelete = PresetTest;

TEST_F (PresetDelete, DeletesNothingWithoutAnUnmodifiedSelection)
{
    makePreset ("A.rcp", 3.0f);
    // Two ways to leave no unmodified selection: nothing selected, or the state modified after a
    // change is flushed to the tree.
    const std::function<void()> unselect[] = {
        [this] { box->setSelectedItemIndex (-1, juce::dontSendNotification); },
        [this]
        {
            setParameter (ParameterIds::highGain, 2.0f);
            writeParametersToTree();
        },
    };

    for (const auto& makeNothingSelected : unselect)
    {
        // A new box per pass starts on Default before the pass removes the selection.
        openBox();
        ASSERT_EQ (box->getText(), "Default");
        makeNothingSelected();
        const auto filesBefore = snapshotOf (folder());

        manager().deleteSelectedPreset (*box);

        EXPECT_EQ (snapshotOf (folder()), filesBefore);
        EXPECT_EQ (currentPreset(), "Default");
    }
}

TEST_F (PresetDelete, RemovesTheSelectedPresetAndLeavesNothingSelected)
{
    makePreset ("A.rcp", 3.0f);
    openBox();
    choose ("A");

    // Deleting clears the name and selection, rebuilds the list to Default alone, and keeps A's 3
    // dB gain loaded, without opening a dialog.
    manager().deleteSelectedPreset (*box);
    deliverPendingMessages();

    EXPECT_FALSE (presetFile ("A.rcp").exists());
    EXPECT_TRUE (presetFile ("Default.rcp").existsAsFile());
    EXPECT_EQ (currentPreset(), "");
    EXPECT_FALSE (isModified());
    EXPECT_EQ (box->getSelectedItemIndex(), -1);
    EXPECT_EQ (box->getText(), "");
    EXPECT_EQ (manager().presetPaths, juce::StringArray (presetFile ("Default.rcp").getFullPathName()));
    EXPECT_NEAR (inputGain(), 3.0f, 0.01f);
    EXPECT_TRUE (chooser->requests.empty());
}

// While alive, the file cannot be removed, not even by root.
struct ImmutableFile
{
    explicit ImmutableFile (const juce::File& fileToProtect)
        : file (fileToProtect)
    {
        // Remembered so the destructor clears only a flag it set and the test can skip when it
        // could not.
        isSet = setImmutable (true);
    }
    ~ImmutableFile()
    {
        if (isSet)
            setImmutable (false);
    }

    bool setImmutable (bool immutable) const
    {
        const auto descriptor = open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        if (descriptor < 0)
            return false;
        int flags = 0;
        // Only the immutable bit changes, keeping the other attribute flags; done stays false if
        // either ioctl fails.
        auto done = ioctl (descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl (descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        close (descriptor);
        return done;
    }

    juce::File file;
    bool isSet = false;
};

TEST_F (PresetDelete, AFailedRemovalChangesNothing)
{
    makePreset ("A.rcp", 3.0f);
    openBox();
    choose ("A");
    const ImmutableFile undeletable (presetFile ("A.rcp"));
    if (!undeletable.isSet)
        GTEST_SKIP() << "this file system cannot make a file undeletable";

    manager().deleteSelectedPreset (*box);
    deliverPendingMessages();

    EXPECT_TRUE (presetFile ("A.rcp").existsAsFile());
    EXPECT_EQ (currentPreset(), "A");
    EXPECT_FALSE (isModified());
    EXPECT_EQ (box->getText(), "A");
    EXPECT_EQ (box->getSelectedItemIndex(), 0);
}

TEST_F (PresetDelete, ClearsTheNameInAStateTheHostRestoredMeanwhile)
{
    openBox();
    // The host's blob names Default, the name its own set-up gave it; restoring it replaces this
    // processor's tree while the box still shows Default.
    RodarororAudioProcessor host;
    setParameter (host, ParameterIds::inputGain, 4.0f);
    const auto projectState = blobOf (host);
    processor.setStateInformation (projectState.getData(), static_cast<int> (projectState.getSize()));
    ASSERT_EQ (box->getText(), "Default");

    manager().deleteSelectedPreset (*box);

    EXPECT_FALSE (presetFile ("Default.rcp").exists());
    EXPECT_EQ (currentPreset(), "");
    EXPECT_FALSE (isModified());
}

using PresetLoad = PresetTest;

TEST_F (PresetLoad, AVanishedFileAsksForAPresetInThePresetFolder)
{
    // A preset outside the folder with a 6 dB gain, written with no box.
    const auto elsewhere = juce::File::createTempFile (".rcp");
    {
        RodarororAudioProcessor author;
        setParameter (author, ParameterIds::inputGain, 6.0f);
        author.presetManager->savePresetInternal (nullptr, elsewhere);
    }

    // Each pass recreates A.rcp and deletes it after the box has listed it, so choosing A finds
    // the file gone.
    for (const auto pick : { false, true })
    {
        SCOPED_TRACE (pick ? "picked" : "cancelled");
        makePreset ("A.rcp", 3.0f);
        openBox();
        box->setSelectedItemIndex (-1, juce::dontSendNotification);
        presetFile ("A.rcp").deleteFile();
        chooser->requests.clear();

        choose ("A");

        ASSERT_TRUE (chooser->isOpen());
        const auto& request = chooser->requests.front();
        EXPECT_EQ (request.title, "Choose preset...");
        EXPECT_EQ (request.initialFileOrDirectory, folder());
        EXPECT_EQ (request.filePatternsAllowed, "*.rcp");
        EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

        const auto gainBefore = inputGain();
        if (pick)
            chooser->choose (elsewhere);
        else
            chooser->cancel();

        // Picking loads the 6 dB file and the box keeps A; cancelling leaves the gain as it was.
        EXPECT_NEAR (inputGain(), pick ? 6.0f : gainBefore, 0.01f);
        // Nothing loaded after a cancel: the box names what is still loaded.
        EXPECT_EQ (box->getText(), pick ? "A" : "Default");
        EXPECT_FALSE (isModified());
    }
    elsewhere.deleteFile();
}

TEST_F (PresetLoad, FilesThatAreNotPresetsChangeNothingAndTheBoxNamesWhatIsLoaded)
{
    // Five things named like presets that are not readable presets: empty, oversized, a named
    // pipe, a directory and a deeply nested blob.
    const std::function<void (const juce::File&)> makeUnreadable[] = {
        [] (const juce::File& file) { file.create(); },
        [] (const juce::File& file)
        {
            // A real preset at the start, then far more than any preset holds.
            RodarororAudioProcessor author;
            setParameter (author, ParameterIds::inputGain, 9.0f);
            auto content = blobOf (author);
            // Grows the valid blob, zero-filled, to one byte past maxPresetFileBytes.
            content.setSize (static_cast<size_t> (ProcessorPresetManager::maxPresetFileBytes + 1), true);
            writeBytes (file, content);
        },
        [] (const juce::File& file) { ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); },
        [] (const juce::File& file) { file.createDirectory(); },
        [] (const juce::File& file) { writeBytes (file, hostileblobs::nesting (100000)); },
    };

    // Each kind runs clean and modified, and the modified flag must survive the failed load.
    for (const auto modified : { false, true })
        for (size_t i = 0; i < std::size (makeUnreadable); ++i)
        {
            SCOPED_TRACE ((modified ? "modified, " : "clean, ") + juce::String (i));
            const auto file = presetFile ("Odd" + juce::String (i) + ".rcp");
            makeUnreadable[i](file);
            openBox();
            if (modified)
            {
                setParameter (ParameterIds::midGain, 1.0f);
                writeParametersToTree();
            }
            // The whole blob is compared, so neither parameters nor properties may change.
            const auto stateBefore = blobOf (processor);

            choose (file.getFileNameWithoutExtension());

            EXPECT_EQ (blobOf (processor), stateBefore);
            // These files exist, so unlike a vanished preset no dialog opens.
            EXPECT_TRUE (chooser->requests.empty());
            EXPECT_EQ (currentPreset(), "Default");
            EXPECT_EQ (isModified(), modified);
            EXPECT_EQ (box->getText(), modified ? "Default*" : "Default");
            // Recursive deletion also removes the directory case before the next item.
            file.deleteRecursively();
        }
}
