// A/B compare: two complete settings, switched and copied as the user's steps, both kept in the
// host's session state and neither in a preset file.
#include "PresetTestSupport.h"

#include <limits>

namespace
{
// Builds on PresetTest, which provides the processor, setParameter, the preset files and the
// preset box used here. It adds readers of parameter values and of the session state.
class CompareSlotTest : public PresetTest
{
protected:
    // Reads the parameter's plain value from its atomic in the state, not the normalised one. It
    // is static so that it also works on other processor instances such as a reopened one.
    static float plain (RodarororAudioProcessor& target, const char* id)
    {
        return target.valueTreeState->getRawParameterValue (id)->load();
    }

    float plain (const char* id) { return plain (processor, id); }

    CompareSlots& slots() { return *processor.compareSlots; }

    // A with the low band lifted, B with it cut, the drive on and the factor at 4x; B in use.
    void makeTwoSettings()
    {
        // The order matters. The +6 lands in A, then the switch makes B current, and the later
        // edits change only B. A therefore ends with low gain 6, drive 0 and oversampling 0; B
        // ends with -4, 1 and 2.
        setParameter (ParameterIds::lowGain, 6.0f);
        processor.switchCompareSlot();
        setParameter (ParameterIds::lowGain, -4.0f);
        setParameter (ParameterIds::driveOn, 1.0f);
        setParameter (ParameterIds::oversampling, 2.0f);
    }

    static juce::MemoryBlock sessionOf (RodarororAudioProcessor& target)
    {
        // The host's session blob, holding the parameters together with both slots.
        juce::MemoryBlock blob;
        target.getStateInformation (blob);
        return blob;
    }

    static juce::ValueTree treeOf (const juce::MemoryBlock& blob)
    {
        // Parses the session as a binary ValueTree, the same form that the tests below write back
        // with writeToStream.
        return juce::ValueTree::readFromData (blob.getData(), blob.getSize());
    }
};

TEST_F (CompareSlotTest, SwitchingExchangesEveryParameterWithTheOtherSlot)
{
    EXPECT_FALSE (slots().isSlotBActive());
    makeTwoSettings();
    ASSERT_TRUE (slots().isSlotBActive());

    processor.switchCompareSlot();
    EXPECT_FALSE (slots().isSlotBActive());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 6.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::driveOn), 0.0f);
    // A's factor is still the default 0, because only B's was changed.
    EXPECT_FLOAT_EQ (plain (ParameterIds::oversampling), 0.0f);

    processor.switchCompareSlot();
    EXPECT_TRUE (slots().isSlotBActive());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), -4.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::driveOn), 1.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::oversampling), 2.0f);
}

TEST_F (CompareSlotTest, CopyMakesTheOtherSlotEqualToTheCurrentOne)
{
    makeTwoSettings();
    // Copies B, the current slot, over A, so switching to A then shows B's -4 and 2x.
    processor.copyToOtherCompareSlot();

    processor.switchCompareSlot();
    EXPECT_FALSE (slots().isSlotBActive());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), -4.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::oversampling), 2.0f);
}

TEST_F (CompareSlotTest, SwitchAndCopyAreStepsOfTheHistory)
{
    makeTwoSettings();
    processor.copyToOtherCompareSlot();
    processor.switchCompareSlot();

    // Undo works in reverse order. The first undo reverses the switch, so B is current again; the
    // second reverses the copy, restoring A's own +6.
    ASSERT_TRUE (processor.editHistory->undo()); // the switch
    EXPECT_TRUE (slots().isSlotBActive());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), -4.0f);

    ASSERT_TRUE (processor.editHistory->undo()); // the copy: A is as it was
    processor.switchCompareSlot();
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 6.0f);
}

TEST_F (CompareSlotTest, TheSessionStateKeepsBothSlotsAndWhichIsInUse)
{
    makeTwoSettings();
    RodarororAudioProcessor reopened;
    const auto session = sessionOf (processor);
    // A second processor restores the blob just as a host would when reopening the session.
    reopened.setStateInformation (session.getData(), (int) session.getSize());

    EXPECT_TRUE (reopened.compareSlots->isSlotBActive());
    EXPECT_FLOAT_EQ (plain (reopened, ParameterIds::lowGain), -4.0f);
    EXPECT_FLOAT_EQ (plain (reopened, ParameterIds::oversampling), 2.0f);

    reopened.switchCompareSlot();
    EXPECT_FLOAT_EQ (plain (reopened, ParameterIds::lowGain), 6.0f);
    EXPECT_FLOAT_EQ (plain (reopened, ParameterIds::oversampling), 0.0f);
    // The slot's child is the session's only: it is not left in the parameter state.
    EXPECT_FALSE (reopened.valueTreeState->copyState().getChildWithName ("COMPARE").isValid());
}

// Every session and preset written before A/B, and every state with nothing to compare.
TEST_F (CompareSlotTest, AStateWithoutAnOtherSlotLoadsWithBothSlotsEqualAndAInUse)
{
    RodarororAudioProcessor earlier;
    setParameter (earlier, ParameterIds::midGain, 3.0f);
    juce::MemoryBlock earlierSession;
    {
        juce::MemoryOutputStream stream (earlierSession, false);
        // Writes only the parameter state, with no compare child, in the same form that sessions
        // took before A/B.
        earlier.valueTreeState->copyState().writeToStream (stream);
    }

    makeTwoSettings();
    // Loading replaces both slots: B's -4 from makeTwoSettings is gone. After the switch, the
    // other slot holds the same values as A, with low gain at its default of 0.
    processor.setStateInformation (earlierSession.getData(), (int) earlierSession.getSize());
    EXPECT_FALSE (slots().isSlotBActive());
    EXPECT_FLOAT_EQ (plain (ParameterIds::midGain), 3.0f);

    processor.switchCompareSlot();
    EXPECT_FLOAT_EQ (plain (ParameterIds::midGain), 3.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 0.0f);
}

TEST_F (CompareSlotTest, APresetHoldsTheSlotInUseOnlyAndLoadsIntoItOnly)
{
    makeTwoSettings();
    const auto file = presetFile ("B only.rcp");
    // Read back as a tree, the preset has no compare child, and its low gain PARAM holds B's -4
    // because B was the slot in use.
    manager().savePresetInternal (nullptr, file);

    const auto saved = treeOf (
        [&]
        {
            juce::MemoryBlock blob;
            file.loadFileAsData (blob);
            return blob;
        }());
    EXPECT_FALSE (saved.getChildWithName ("COMPARE").isValid());
    EXPECT_EQ ((float) saved.getChildWithProperty ("id", ParameterIds::lowGain)["value"], -4.0f);

    // Loaded in A from the box, it leaves B alone.
    processor.switchCompareSlot();
    setParameter (ParameterIds::lowGain, 2.0f);
    // Loads Default into A, overwriting A's 2 with 0, while B keeps its -4.
    openBox();
    choose ("Default");
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 0.0f);
    processor.switchCompareSlot();
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), -4.0f);
}

// The Default preset is written as it always was, byte for byte, whatever the slots hold.
TEST_F (CompareSlotTest, TheDefaultPresetFileIsTheStateAsWrittenBeforeAB)
{
    makeTwoSettings();
    presetFile ("Default.rcp").deleteFile();
    // With the file deleted, constructing a processor writes Default.rcp again. It must match,
    // byte for byte, the reference file whose path the build defines.
    RodarororAudioProcessor firstStart;

    juce::MemoryBlock written;
    ASSERT_TRUE (presetFile ("Default.rcp").loadFileAsData (written));
    juce::MemoryBlock before;
    ASSERT_TRUE (juce::File (SOMBRIX2_DEFAULT_PRESET_BEFORE_AB).loadFileAsData (before));
    EXPECT_EQ (written, before);
}

struct HostileSlotCase
{
    const char* name;
    juce::var value;
    float expectedLowGain; // what B's low gain becomes; the current 0 where the value is no number
};

TEST_F (CompareSlotTest, AnOtherSlotWithValuesThatAreNoneKeepsTheCurrentOnesAndClampsTheRest)
{
    // The expected values show the low gain clamped to a range of -10 to +10. A string holding a
    // number is accepted, while NaN, infinity, other text and arrays leave the value at the
    // current 0.
    const HostileSlotCase cases[] = {
        { "in range", 5.0, 5.0f },
        { "beyond the range", 1.0e30, 10.0f },
        { "below the range", -1.0e300, -10.0f },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), 0.0f },
        { "infinite", std::numeric_limits<double>::infinity(), 0.0f },
        { "text", "loud", 0.0f },
        { "number as text", "7", 7.0f },
        { "an array", juce::Array<juce::var>{ 1, 2 }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RodarororAudioProcessor fresh;
        // A fresh session with a hand-made compare child: A is marked active, and B holds a single
        // PARAM for the low gain.
        auto tree = treeOf (sessionOf (fresh));
        juce::ValueTree slot ("COMPARE", { { "active", "A" } });
        slot.appendChild ({ "PARAM", { { "id", ParameterIds::lowGain }, { "value", c.value } } }, nullptr);
        tree.appendChild (slot, nullptr);
        juce::MemoryBlock blob;
        {
            juce::MemoryOutputStream stream (blob, false);
            tree.writeToStream (stream);
        }

        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        processor.switchCompareSlot();
        // Switching shows B. The mid gain, which has no PARAM in B, must come out at 0, as it is
        // in A.
        EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), c.expectedLowGain);
        EXPECT_FLOAT_EQ (plain (ParameterIds::midGain), 0.0f);
    }
}
} // namespace
