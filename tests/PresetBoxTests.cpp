/*
 * Checks the preset box's menu, its displayed text and the "*" mark for changed settings, and
 * stepping through presets, all against a preset folder built on disk for each test. The helper
 * describe turns a menu into one line of text, so a whole tree of items and sub-menus compares as
 * a single string. The helper createEntries builds the folder's files and sub-folders before the
 * box is opened. Each test first shapes the folder or the state, then opens the box and checks it.
 * Loads are expected only after deliverPendingMessages, so several tests check values both before
 * and after that call.
 */
#include "PresetTestSupport.h"

#include <functional>
#include <initializer_list>

namespace
{
// The menu as text: an item as "name:id", a sub-menu as "name[...]", in menu order.
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray entries;
    // Recurses into each sub-menu, so a nested folder shows as brackets within brackets and a
    // sub-menu with no items as "name[]".
    for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
    {
        const auto& item = iterator.getItem();
        if (item.subMenu != nullptr)
            entries.add (item.text + "[" + describe (*item.subMenu) + "]");
        else
            entries.add (item.text + ":" + juce::String (item.itemID));
    }
    // Entries are joined with single spaces, so a menu with no items gives the empty string, which
    // the empty-folder case expects.
    return entries.joinIntoString (" ");
}

// Creates empty files, and folders for paths ending in a slash.
void createEntries (const juce::File& root, std::initializer_list<const char*> paths)
{
    // Each path is relative to root. A trailing slash makes a folder and anything else an empty
    // file, so "Sub/z.rcp" places a file inside a sub-folder.
    for (const juce::String path : paths)
    {
        if (path.endsWith ("/"))
            root.getChildFile (path).createDirectory();
        else
            root.getChildFile (path).create();
    }
}
} // namespace

using PresetBoxMenu = PresetTest;

TEST_F (PresetBoxMenu, MirrorsTheFolderWithSubMenusFirstAndPresetsInCaseInsensitiveOrder)
{
    // The entries to create, and the menu they should give in describe's form.
    struct Case
    {
        std::initializer_list<const char*> entries;
        const char* expectedMenu;
    };
    // The cases cover several rules. Sub-menus come before presets, and A, b, c sort regardless of
    // case. ".RCP" counts as a preset and notes.txt does not. Ids run from 1 in menu order,
    // through sub-menus too. A folder named x.rcp is an item whose contents are not listed. A
    // folder holding no presets still gets its sub-menu. Dot-files are listed, and an empty folder
    // gives an empty menu.
    const Case cases[] = {
        { { "b.rcp", "A.rcp", "c.RCP", "notes.txt", "Sub/z.rcp" }, "Sub[z:1] A:2 b:3 c:4" },
        { { "x.rcp/inside.rcp", "y.rcp" }, "x:1 y:2" }, // a folder with the extension is an item
        { { "Empty/", "Empty/readme.txt" }, "Empty[]" },
        { { ".hidden.rcp", "Shown.rcp" }, ".hidden:1 Shown:2" },
        { {}, "" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.expectedMenu);
        // Recreated for every case, so no entry from an earlier case, and nothing else left in the
        // folder, reaches the menu.
        folder().deleteRecursively();
        folder().createDirectory();
        createEntries (folder(), testCase.entries);

        openBox();

        EXPECT_EQ (describe (*box->getRootMenu()), testCase.expectedMenu);
        // presetPaths runs parallel to the box's items: entry i is item i, shown without its
        // extension, with id i + 1.
        ASSERT_EQ (manager().presetPaths.size(), box->getNumItems());
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            const juce::File listed (manager().presetPaths[i]);
            EXPECT_EQ (listed.getFileNameWithoutExtension(), box->getItemText (i));
            EXPECT_EQ (box->getItemId (i), i + 1);
        }
        EXPECT_EQ (box->nextItemId, 1);
    }
}

TEST_F (PresetBoxMenu, ListsPresetPathsInMenuOrder)
{
    // Removed so the expected list holds only the four presets created below.
    presetFile ("Default.rcp").deleteFile();
    createEntries (folder(), { "b.rcp", "A.rcp", "c.RCP", "notes.txt", "Sub/z.rcp" });

    openBox();

    // Full paths in menu order: the sub-folder's preset first, then A, b, c sorted without regard
    // to case.
    const juce::StringArray expected{ presetFile ("Sub/z.rcp").getFullPathName(),
                                      presetFile ("A.rcp").getFullPathName(),
                                      presetFile ("b.rcp").getFullPathName(),
                                      presetFile ("c.RCP").getFullPathName() };
    EXPECT_EQ (manager().presetPaths, expected);
}

TEST_F (PresetBoxMenu, AMissingFolderGivesAnEmptyMenuAndTheNameAsPlainText)
{
    folder().deleteRecursively();

    openBox();

    EXPECT_EQ (box->getNumItems(), 0);
    EXPECT_TRUE (manager().presetPaths.isEmpty());
    // With no folder there is nothing to select, so the box shows the name "Default" as plain text
    // with index -1.
    EXPECT_EQ (box->getText(), "Default");
    EXPECT_EQ (box->getSelectedItemIndex(), -1);
    EXPECT_EQ (box->getTextWhenNoChoicesAvailable(), "No Presets In Directory");
    EXPECT_EQ (box->getTextWhenNothingSelected(), "No Preset Selected");
}

TEST_F (PresetBoxMenu, FollowsLinksButListsEveryRealFolderOnce)
{
    presetFile ("Default.rcp").deleteFile();
    createEntries (folder(), { "A.rcp", "Sub/z.rcp" });
    const auto sub = presetFile ("Sub");
    // "up" points back to the preset folder and "here" to Sub itself. A walk that followed them
    // without checking would go round in a loop or list the same presets again.
    ASSERT_TRUE (juce::File::createSymbolicLink (sub.getChildFile ("up"), "..", false));
    ASSERT_TRUE (juce::File::createSymbolicLink (sub.getChildFile ("here"), ".", false));
    // Alias is a second path to Sub, so z could be listed twice.
    ASSERT_TRUE (sub.createSymbolicLink (presetFile ("Alias"), false));
    // A folder outside the preset folder, reached only through the Linked link. Its far.rcp must
    // still be listed.
    const auto outside = juce::File::createTempFile ("");
    outside.createDirectory();
    createEntries (outside, { "far.rcp" });
    ASSERT_TRUE (outside.createSymbolicLink (presetFile ("Linked"), false));

    openBox();

    juce::StringArray items;
    for (int i = 0; i < box->getNumItems(); ++i)
        items.add (box->getItemText (i));
    // Sorted, because this test checks only which presets appear and that each appears once, not
    // their order.
    items.sort (false);
    EXPECT_EQ (items, juce::StringArray ({ "A", "far", "z" }));

    int subMenus = 0;
    for (juce::PopupMenu::MenuItemIterator iterator (*box->getRootMenu()); iterator.next();)
        if (const auto* subMenu = iterator.getItem().subMenu.get())
        {
            ++subMenus;
            // No sub-menu may contain another, so neither "up" nor "here" adds a level.
            EXPECT_EQ (describe (*subMenu).containsChar ('['), false) << describe (*box->getRootMenu());
        }
    // One sub-menu for whichever of Sub and Alias is walked, and one for Linked.
    EXPECT_EQ (subMenus, 2) << describe (*box->getRootMenu()); // Sub or Alias, and Linked

    // Removed by hand, since it lies outside the preset folder.
    outside.deleteRecursively();
}

TEST_F (PresetBoxMenu, ANameInTwoFoldersSelectsTheFirstInMenuOrderAndLoadsIt)
{
    makePreset ("P.rcp", 3.0f);
    makePreset ("Sub/P.rcp", 6.0f);
    openBox();

    // The preset is chosen by name only. The sub-folder's P comes first in menu order, so it
    // becomes index 0, and its gain of 6 is the one expected to load.
    state().setProperty (manager().currentPresetId, "P", nullptr);

    EXPECT_EQ (box->getSelectedItemIndex(), 0);
    EXPECT_EQ (manager().presetPaths[0], presetFile ("Sub/P.rcp").getFullPathName());

    // The rebuild's change notification loads the preset it ends up showing.
    deliverPendingMessages();
    EXPECT_NEAR (inputGain(), 6.0f, 0.01f);
    EXPECT_EQ (box->getText(), "P");
}

using PresetBoxText = PresetTest;

TEST_F (PresetBoxText, AParameterChangeMarksTheChosenPresetAsModifiedOnce)
{
    makePreset ("A.rcp", 3.0f);
    openBox();
    choose ("A");
    ASSERT_NEAR (inputGain(), 3.0f, 0.01f);

    // Loading is not a change, not even when the tree catches up with the loaded values.
    writeParametersToTree();
    EXPECT_EQ (box->getText(), "A");
    EXPECT_FALSE (isModified());

    setParameter (ParameterIds::lowGain, 4.0f);
    EXPECT_EQ (box->getText(), "A"); // not before the change reaches the tree
    writeParametersToTree();
    EXPECT_EQ (box->getText(), "A*");
    EXPECT_TRUE (isModified());
    // A modified state shows the name with "*" and leaves no item selected.
    EXPECT_EQ (box->getSelectedItemIndex(), -1);

    setParameter (ParameterIds::lowGain, 5.0f);
    writeParametersToTree();
    // A second change keeps a single mark rather than adding another "*".
    EXPECT_EQ (box->getText(), "A*");

    // A newly opened box takes the mark from the state, not from its own history.
    openBox();
    EXPECT_EQ (box->getText(), "A*");
    EXPECT_TRUE (isModified());
}

struct ReturnCase
{
    const char* name;
    // Brings input gain back to A's value of 3.
    std::function<void()> goBack;
    // Whether a redo is still expected to be available afterwards.
    bool redoKept;
};

TEST_F (PresetBoxText, SettingsBackAtThePresetsOwnLoseTheMarkWithoutAReload)
{
    // Setting the value by hand is a new edit, so nothing is left to redo. Undoing every step
    // keeps the undone steps redoable.
    const ReturnCase cases[] = {
        { "set back by hand", [this] { setParameter (ParameterIds::inputGain, 3.0f); }, false },
        { "undone",
          [this]
          {
              // Repeats until undo reports that nothing is left to undo.
              while (processor.editHistory->undo())
                  ;
          },
          true },
    };

    makePreset ("A.rcp", 3.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        openBox();
        choose ("A");
        // Cleared after the load, so undo walks back only the two gestures below.
        processor.editHistory->clear();

        // Two changes as the user's gestures: the second one, still away from A's, keeps the mark.
        auto& parameter = *processor.valueTreeState->getParameter (ParameterIds::inputGain);
        for (const auto gain : { 6.0f, -2.0f })
        {
            setAsOneGesture (parameter, parameter.convertTo0to1 (gain));
            writeParametersToTree();
        }
        ASSERT_EQ (box->getText(), "A*");

        c.goBack();
        writeParametersToTree();
        EXPECT_EQ (box->getText(), "A");
        EXPECT_FALSE (isModified());
        EXPECT_EQ (box->getSelectedItemIndex(), 0);
        // Nothing is loaded again, so the history keeps what it had.
        deliverPendingMessages();
        EXPECT_NEAR (inputGain(), 3.0f, 0.01f);
        // A reload would have cleared the history, so redo still being there shows that nothing
        // was loaded.
        EXPECT_EQ (processor.editHistory->canRedo(), c.redoKept);

        // A change afterwards marks it again.
        setParameter (ParameterIds::lowGain, 1.0f);
        writeParametersToTree();
        EXPECT_EQ (box->getText(), "A*");
        // lowGain goes back to 0 before the next case opens the box again.
        setParameter (ParameterIds::lowGain, 0.0f);
        writeParametersToTree();
    }
}

TEST_F (PresetBoxText, APresetSavedHereIsTheOneComeBackTo)
{
    makePreset ("A.rcp", 3.0f);
    openBox();
    choose ("A");
    setParameter (ParameterIds::inputGain, 5.0f);
    writeParametersToTree();
    // Saving the changed settings as B makes B the current preset, with no mark.
    processor.presetManager->savePresetInternal (box.get(), presetFile ("B.rcp"));
    box->refreshMenu();
    ASSERT_EQ (box->getText(), "B");

    // Going to 3 (A's gain) and back to 5 (B's) ends level with B.
    for (const auto gain : { 3.0f, 5.0f })
    {
        setParameter (ParameterIds::inputGain, gain);
        writeParametersToTree();
    }
    // A's settings were passed on the way without counting: B is the preset now.
    EXPECT_EQ (box->getText(), "B");
    // 3 differs from B's 5, so B is now marked.
    setParameter (ParameterIds::inputGain, 3.0f);
    writeParametersToTree();
    EXPECT_EQ (box->getText(), "B*");
}

TEST_F (PresetBoxText, AModifiedStateWithNothingSelectedShowsTheMarkAlone)
{
    openBox();
    // The name has no file: it is shown as text, and no item is selected.
    state().setProperty (manager().currentPresetId, "Gone", nullptr);
    EXPECT_EQ (box->getText(), "Gone");
    EXPECT_EQ (box->getSelectedItemIndex(), -1);

    setParameter (ParameterIds::mix, 50.0f);
    writeParametersToTree();

    // With nothing selected, the mark is shown alone, while the state still names "Gone".
    EXPECT_EQ (box->getText(), "*");
    EXPECT_EQ (currentPreset(), "Gone");
}

TEST_F (PresetBoxText, ClearingTheModifiedFlagShowsAndReloadsTheCurrentPreset)
{
    makePreset ("A.rcp", 3.0f);
    openBox();
    choose ("A");
    setParameter (ParameterIds::inputGain, -5.0f);
    writeParametersToTree();
    ASSERT_EQ (box->getText(), "A*");

    // Clearing the flag from outside the box updates the text at once and schedules the reload.
    state().setProperty (manager().presetModifiedId, false, nullptr);

    EXPECT_EQ (box->getText(), "A");
    EXPECT_NEAR (inputGain(), -5.0f, 0.01f); // the reload comes later
    deliverPendingMessages();
    EXPECT_NEAR (inputGain(), 3.0f, 0.01f);
}

// A project's state, restored by the host while the editor is open, names its own preset; the box
// follows it at once and marks it when the user changes anything afterwards.
TEST_F (PresetBoxText, FollowsAStateTheHostRestores)
{
    makePreset ("A.rcp", 3.0f);
    makePreset ("B.rcp", -2.0f);
    openBox();
    choose ("A");
    ASSERT_EQ (box->getText(), "A");

    juce::MemoryBlock project;
    {
        // A separate processor loads B's file content as its state, so the project it saves names
        // B.
        RodarororAudioProcessor earlierSession;
        const auto preset = presetFile ("B.rcp");
        juce::MemoryBlock presetContent;
        ASSERT_TRUE (preset.loadFileAsData (presetContent));
        earlierSession.setStateInformation (presetContent.getData(), (int) presetContent.getSize());
        earlierSession.getStateInformation (project);
    }
    processor.setStateInformation (project.getData(), (int) project.getSize());

    EXPECT_EQ (box->getText(), "B");
    EXPECT_FALSE (isModified());
    deliverPendingMessages();
    EXPECT_NEAR (inputGain(), -2.0f, 0.01f);

    setParameter (ParameterIds::highGain, 3.0f);
    writeParametersToTree();
    EXPECT_EQ (box->getText(), "B*");
    EXPECT_TRUE (isModified());
    // The change marks B but leaves it as the current preset.
    EXPECT_EQ (currentPreset(), "B");
}

using PresetBoxStepping = PresetTest;

TEST_F (PresetBoxStepping, NextAndPreviousWrapAroundAndLoadLater)
{
    makePreset ("A.rcp", 1.0f);
    makePreset ("B.rcp", 2.0f);
    makePreset ("C.rcp", 3.0f);
    presetFile ("Default.rcp").deleteFile();

    struct Case
    {
        int selectedIndex;
        bool next;
        int expectedIndex;
    };
    // Gains are 1, 2 and 3 for A, B and C, so a preset's gain is its index + 1. Stepping wraps in
    // both directions: next from 2 gives 0, previous from 0 gives 2. From -1, next gives the first
    // preset and previous the last.
    const Case cases[] = {
        { 0, true, 1 }, { 2, true, 0 }, { -1, true, 0 }, { 1, false, 0 }, { 0, false, 2 }, { -1, false, 2 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (juce::String (testCase.selectedIndex) + (testCase.next ? " next" : " previous"));
        // The old box goes before input gain moves to -5, so a fresh box opens on that value, and
        // any load can be seen against it.
        box.reset();
        setParameter (ParameterIds::inputGain, -5.0f);
        writeParametersToTree();
        openBox();
        // dontSendNotification, so the starting selection itself loads nothing.
        box->setSelectedItemIndex (testCase.selectedIndex, juce::dontSendNotification);

        if (testCase.next)
            box->selectNextPreset();
        else
            box->selectPreviousPreset();

        EXPECT_EQ (box->getSelectedItemIndex(), testCase.expectedIndex);
        EXPECT_NEAR (inputGain(), -5.0f, 0.01f);
        deliverPendingMessages();
        EXPECT_NEAR (inputGain(), static_cast<float> (testCase.expectedIndex + 1), 0.01f);
    }
}

TEST_F (PresetBoxStepping, ASingleSelectedPresetIsNotLoadedAgain)
{
    makePreset ("A.rcp", 1.0f);
    presetFile ("Default.rcp").deleteFile();
    openBox();
    choose ("A");
    // Rewritten with gain 9, so any reload would show on inputGain.
    makePreset ("A.rcp", 9.0f); // changed on disk after it was loaded

    for (const auto next : { true, false })
    {
        // With one preset, both next and previous land on the one already selected.
        next ? box->selectNextPreset() : box->selectPreviousPreset();
        deliverPendingMessages();
        EXPECT_EQ (box->getSelectedItemIndex(), 0);
        EXPECT_NEAR (inputGain(), 1.0f, 0.01f);
    }
}

TEST_F (PresetBoxStepping, WithNoPresetsSelectsNothing)
{
    folder().deleteRecursively();
    openBox();
    const auto gainBefore = inputGain();

    box->selectNextPreset();
    box->selectPreviousPreset();
    deliverPendingMessages();

    EXPECT_EQ (box->getSelectedItemIndex(), -1);
    EXPECT_EQ (inputGain(), gainBefore);
    // Stepping with no presets also makes no request to the chooser.
    EXPECT_TRUE (chooser->requests.empty());
}
