/*
 * Tests how the processor saves and restores its state. getStateInformation writes the whole
 * parameter tree in ValueTree stream form, and setStateInformation reads such bytes back. The
 * helpers convert between processor, blob and tree, so a test can save a blob, edit it as a tree,
 * turn it back into bytes and restore it. The cases cover the exact layout and child order,
 * byte-identical round trips, empty or broken input being ignored, clamping, missing and duplicate
 * children, foreign root types and truncated data.
 */
#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Fills a fresh block on each call, so every comparison sees the state as it is at that moment.
juce::MemoryBlock blobOf (RodarororAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

juce::ValueTree treeOf (RodarororAudioProcessor& processor)
{
    const auto blob = blobOf (processor);
    // Parses the blob back into a tree; the tests below check its type, properties and children.
    return juce::ValueTree::readFromData (blob.getData(), blob.getSize());
}

juce::MemoryBlock blobFromTree (const juce::ValueTree& tree)
{
    juce::MemoryBlock blob;
    // Passing false makes the stream write from the start of the empty block instead of appending
    // to it.
    juce::MemoryOutputStream stream (blob, false);
    tree.writeToStream (stream);
    return blob;
}

void restore (RodarororAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    // The size is narrowed to int because setStateInformation takes an int length.
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

float plainValue (RodarororAudioProcessor& processor, const char* id)
{
    // The raw value is in the parameter's own units (knob1 at the top of its range reads 200), not
    // the normalised 0–1 value.
    return processor.valueTreeState->getRawParameterValue (id)->load();
}

juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& id)
{
    // Returns the first child with a matching id, which matters once duplicate children exist.
    return tree.getChildWithProperty ("id", id);
}
} // namespace

TEST (State, FreshBlobIsTheWholeTreeInStreamFormWithNoHeader)
{
    RodarororAudioProcessor processor;
    const auto blob = blobOf (processor);
    // Checked with ASSERT so that the nine-byte memcmp below never reads past a shorter blob.
    ASSERT_EQ (blob.getSize(), 1143u);
    // The stream form begins with the root type name and its terminating zero byte, with no header
    // in front.
    EXPECT_EQ (std::memcmp (blob.getData(), "Sombrix2\0", 9), 0);

    const auto tree = treeOf (processor);
    EXPECT_EQ (tree.getType().toString(), "Sombrix2");
    ASSERT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "Current_Selected_Preset");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "Preset_Has_Been_Modified");

    // Ids are in lexicographic order, so knob10 to knob16 sit between knob1 and knob2.
    const juce::StringArray expectedOrder{ "aswitcH power", "driveType power", "dswitcH power",
                                           "hswitcH power", "knob1",           "knob10",
                                           "knob11",        "knob12",          "knob13",
                                           "knob14",        "knob15",          "knob16",
                                           "knob2",         "knob3",           "knob4",
                                           "knob5",         "knob6",           "knob7",
                                           "knob8",         "knob9",           "lcutswitcH power",
                                           "lswitcH power", "mswitcH power",   "os",
                                           "poweR power",   "prePost power" };
    ASSERT_EQ (tree.getNumChildren(), expectedOrder.size());
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child.getPropertyName (0).toString(), "id");
        EXPECT_EQ (child.getPropertyName (1).toString(), "value");
        EXPECT_EQ (child["id"].toString(), expectedOrder[i]);
    }
    // Values are the single-precision parameter widened to double.
    EXPECT_EQ (static_cast<double> (paramChild (tree, "knob9")["value"]), static_cast<double> (0.2f));
}

TEST (State, RoundTripThroughASecondInstanceGivesTheSameBytes)
{
    RodarororAudioProcessor source;
    // setValueNotifyingHost takes normalised values; os at 1/3 of a 0–3 index range lands on index
    // 1, which is checked after the restore.
    for (const auto& [id, value] : { std::pair{ "knob5", 0.77f },
                                     std::pair{ "knob9", 0.31f },
                                     std::pair{ "os", 1.0f / 3.0f },
                                     std::pair{ "dswitcH power", 1.0f },
                                     std::pair{ "knob13", 0.1f } })
        source.valueTreeState->getParameter (id)->setValueNotifyingHost (value);
    // The preset name is a plain property on the root rather than a parameter, and it must survive
    // the round trip too.
    source.valueTreeState->state.setProperty ("Current_Selected_Preset", "Warm Bus", nullptr);

    const auto first = blobOf (source);
    RodarororAudioProcessor copy;
    restore (copy, first);
    // Byte equality shows that restoring and saving again reproduces child order, property order
    // and every value.
    EXPECT_EQ (blobOf (copy), first);
    EXPECT_EQ (plainValue (copy, "os"), 1.0f);
    EXPECT_EQ (copy.valueTreeState->state["Current_Selected_Preset"].toString(), "Warm Bus");
}

TEST (State, AChangedParameterIsInTheNextBlobAtOnce)
{
    RodarororAudioProcessor processor;
    processor.valueTreeState->getParameter ("knob1")->setValueNotifyingHost (1.0f);
    // A normalised 1.0 appears as 200 in the very next saved tree, with no wait in between.
    EXPECT_EQ (static_cast<float> (paramChild (treeOf (processor), "knob1")["value"]), 200.0f);
}

TEST (State, EmptyOrUnparsableDataChangesNothing)
{
    RodarororAudioProcessor processor;
    processor.valueTreeState->getParameter ("knob7")->setValueNotifyingHost (0.8f);
    const auto before = blobOf (processor);

    // Four bytes that do not parse into a usable tree.
    const char emptyFirstString[] = { 0, 1, 2, 3 };
    // A null pointer, a zero size and a negative size must each be ignored.
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (before.getData(), 0);
    processor.setStateInformation (before.getData(), -5);
    processor.setStateInformation (emptyFirstString, sizeof (emptyFirstString));

    // Nothing changed, so knob7 still holds 0.8 and the bytes are identical.
    EXPECT_EQ (blobOf (processor), before);
}

TEST (State, OutOfRangeValuesAreClampedAndWrittenBack)
{
    RodarororAudioProcessor processor;
    auto tree = treeOf (processor);
    // 100 is above knob13's top of 24, so it is clamped to 24.
    paramChild (tree, "knob13").setProperty ("value", 100.0, nullptr);
    // 137.4 comes back as 137, so knob1 snaps to whole steps.
    paramChild (tree, "knob1").setProperty ("value", 137.4, nullptr);
    // A text value with a unit is still read as its number, 250.
    paramChild (tree, "knob2").setProperty ("value", "250 Hz", nullptr);
    restore (processor, blobFromTree (tree));

    EXPECT_EQ (plainValue (processor, "knob13"), 24.0f);
    EXPECT_EQ (plainValue (processor, "knob1"), 137.0f);
    EXPECT_EQ (plainValue (processor, "knob2"), 250.0f);
    // The clamped 24 is written back into the tree, so the next blob carries 24 rather than 100.
    EXPECT_EQ (static_cast<double> (paramChild (treeOf (processor), "knob13")["value"]), 24.0);
}

TEST (State, AMissingChildIsAppendedWithItsDefault)
{
    RodarororAudioProcessor processor;
    processor.valueTreeState->getParameter ("os")->setValueNotifyingHost (1.0f);
    auto tree = treeOf (processor);
    // os was set to index 1 first, so reading 0 afterwards proves it was reset to its default and
    // did not keep its old value.
    tree.removeChild (paramChild (tree, "os"), nullptr);
    restore (processor, blobFromTree (tree));

    EXPECT_EQ (plainValue (processor, "os"), 0.0f);
    const auto after = treeOf (processor);
    // The restored child is appended at the end, outside the sorted order of a fresh blob.
    EXPECT_EQ (after.getChild (after.getNumChildren() - 1)["id"].toString(), "os");
}

TEST (State, DuplicateChildrenUseTheFirstAndBothStay)
{
    RodarororAudioProcessor processor;
    auto tree = treeOf (processor);
    auto first = paramChild (tree, "knob1");
    first.setProperty ("value", 120.0, nullptr);
    auto duplicate = first.createCopy();
    duplicate.setProperty ("value", 180.0, nullptr);
    // The copy holding 180 comes after the original holding 120, so the restore has to choose
    // between them.
    tree.appendChild (duplicate, nullptr);
    restore (processor, blobFromTree (tree));

    EXPECT_EQ (plainValue (processor, "knob1"), 120.0f);
    int count = 0;
    for (const auto& child : treeOf (processor))
        count += child["id"].toString() == "knob1" ? 1 : 0;
    // The restored tree is kept as given, so the duplicate still appears in the next blob.
    EXPECT_EQ (count, 2);
}

TEST (State, AForeignTreeIsTakenOverAndMissingParametersReturnToDefaults)
{
    RodarororAudioProcessor processor;
    processor.valueTreeState->getParameter ("knob6")->setValueNotifyingHost (0.9f);
    juce::ValueTree foreign ("SomethingElse");
    foreign.setProperty ("colour", "blue", nullptr);
    // A root of another type with one property and no PARAM children.
    restore (processor, blobFromTree (foreign));

    const auto after = treeOf (processor);
    EXPECT_EQ (after.getType().toString(), "SomethingElse");
    EXPECT_EQ (after["colour"].toString(), "blue");
    EXPECT_FALSE (after.hasProperty ("Current_Selected_Preset"));
    // All 26 parameter children are added back, and knob6 returns to its default 0 despite having
    // been set to 0.9.
    EXPECT_EQ (after.getNumChildren(), 26);
    EXPECT_EQ (plainValue (processor, "knob6"), 0.0f);
}

TEST (State, TruncatedDataKeepsWhatWasReadBeforeTheCut)
{
    RodarororAudioProcessor processor;
    processor.valueTreeState->getParameter ("aswitcH power")->setValueNotifyingHost (0.0f);
    processor.valueTreeState->getParameter ("knob12")->setValueNotifyingHost (1.0f);
    const auto whole = blobOf (processor);

    RodarororAudioProcessor target;
    // Cut inside the fifth child: the first child ("aswitcH power") is complete, "knob12" is lost.
    processor.setStateInformation (whole.getData(), 0);
    // Only the first 300 bytes of the saved state are given to the target.
    target.setStateInformation (whole.getData(), 300);
    EXPECT_EQ (plainValue (target, "aswitcH power"), 0.0f);
    // The target is a fresh instance, so knob12 keeps its default of 30.
    EXPECT_EQ (plainValue (target, "knob12"), 30.0f);
}
