// Undo and redo through the processor's parameters: what the editor does (gestures, a preset
// loaded in the box, a paste) is a step; what the host does is not, and a state the host restores
// leaves nothing to undo.
#include "PresetTestSupport.h"

#include <thread>

namespace
{
class EditHistorySteps : public PresetTest
{
protected:
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.valueTreeState->getParameter (id); }

    float plain (const char* id) { return processor.valueTreeState->getRawParameterValue (id)->load(); }

    // A drag as the editor's slider attachment makes it: one gesture through several values.
    void drag (const char* id, std::initializer_list<float> plainValues)
    {
        auto& target = parameter (id);
        target.beginChangeGesture();
        for (const auto value : plainValues)
            target.setValueNotifyingHost (target.convertTo0to1 (value));
        target.endChangeGesture();
    }

    // As a host sets a parameter from automation or its own controls: no gesture.
    void setFromHost (const char* id, float plainValue) { setParameter (id, plainValue); }

    EditHistory& history() { return *processor.editHistory; }

    int undoAll()
    {
        int steps = 0;
        while (history().undo())
            ++steps;
        return steps;
    }
};

TEST_F (EditHistorySteps, AWholeDragIsOneStepUndoneAndRedone)
{
    drag (ParameterIds::lowGain, { 1.0f, 2.5f, 4.0f, 6.0f });
    ASSERT_FLOAT_EQ (plain (ParameterIds::lowGain), 6.0f);

    ASSERT_TRUE (history().undo());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 0.0f);
    EXPECT_FALSE (history().canUndo());

    ASSERT_TRUE (history().redo());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 6.0f);
    EXPECT_FALSE (history().canRedo());
}

TEST_F (EditHistorySteps, AGestureThatEndsWhereItBeganIsNoStep)
{
    drag (ParameterIds::lowGain, { 3.0f, 0.0f });
    EXPECT_FALSE (history().canUndo());
}

TEST_F (EditHistorySteps, HostChangesAreNoStepsAndUndoSkipsPastThem)
{
    setFromHost (ParameterIds::midGain, -4.0f);
    EXPECT_FALSE (history().canUndo());

    drag (ParameterIds::lowGain, { 5.0f });
    for (int block = 0; block < 500; ++block)
        setFromHost (ParameterIds::highGain, (float) (block % 20) - 10.0f);

    ASSERT_TRUE (history().undo());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 0.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::midGain), -4.0f);
    EXPECT_FALSE (history().canUndo());
}

TEST_F (EditHistorySteps, ANewChangeAfterUndoLosesTheRedo)
{
    drag (ParameterIds::lowGain, { 5.0f });
    drag (ParameterIds::lowGain, { 7.0f });
    ASSERT_TRUE (history().undo());
    ASSERT_TRUE (history().canRedo());

    drag (ParameterIds::midGain, { -3.0f });
    EXPECT_FALSE (history().canRedo());
    EXPECT_FALSE (history().redo());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 5.0f);
}

TEST_F (EditHistorySteps, KeepsTheLatestStepsUpToItsLength)
{
    static_assert (EditHistory::maximumSteps >= 100);
    const auto stepsMade = EditHistory::maximumSteps + 50;
    for (int step = 1; step <= stepsMade; ++step)
        drag (ParameterIds::mix, { 0.1f * (float) step });

    EXPECT_EQ (undoAll(), EditHistory::maximumSteps);
    // Back to where the oldest kept step began: the value the 50th step left.
    EXPECT_NEAR (plain (ParameterIds::mix), 5.0f, 1e-4f);
}

TEST_F (EditHistorySteps, UndoAndRedoReachTheHostAsGestures)
{
    struct GestureCounter final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
        int begun = 0, ended = 0;
    } host;

    drag (ParameterIds::lowGain, { 5.0f });
    processor.addListener (&host);
    history().undo();
    history().redo();
    processor.removeListener (&host);

    EXPECT_EQ (host.begun, 2);
    EXPECT_EQ (host.ended, 2);
}

TEST_F (EditHistorySteps, APresetLoadedInTheBoxIsOneStep)
{
    makePreset ("Loud.rcp", 9.0f);
    drag (ParameterIds::lowGain, { 4.0f });
    openBox();
    choose ("Loud");
    ASSERT_FLOAT_EQ (inputGain(), 9.0f);
    ASSERT_FLOAT_EQ (plain (ParameterIds::lowGain), 0.0f);

    ASSERT_TRUE (history().undo());
    EXPECT_FLOAT_EQ (inputGain(), 0.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 4.0f);
    ASSERT_TRUE (history().undo());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 0.0f);
}

TEST_F (EditHistorySteps, APasteIsOneStep)
{
    EXPECT_TRUE (processor.pasteSettings ("knob5=3\nknob6=-2\nos=4x\n").problems.isEmpty());
    ASSERT_FLOAT_EQ (plain (ParameterIds::oversampling), 2.0f);

    ASSERT_TRUE (history().undo());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 0.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::midGain), 0.0f);
    EXPECT_FLOAT_EQ (plain (ParameterIds::oversampling), 0.0f);
    EXPECT_FALSE (history().canUndo());
}

// A restored session or a host preset replaces the settings the steps were made on.
TEST_F (EditHistorySteps, AStateTheHostRestoresClearsTheHistory)
{
    juce::MemoryBlock session;
    processor.getStateInformation (session);
    drag (ParameterIds::lowGain, { 4.0f });
    ASSERT_TRUE (history().undo());
    ASSERT_TRUE (history().canRedo());

    processor.setStateInformation (session.getData(), (int) session.getSize());

    EXPECT_FALSE (history().canUndo());
    EXPECT_FALSE (history().canRedo());
}

// Some hosts restore sessions from a thread of their own.
TEST_F (EditHistorySteps, AStateRestoredOnAnotherThreadLeavesNothingToUndo)
{
    juce::MemoryBlock session;
    processor.getStateInformation (session);
    drag (ParameterIds::lowGain, { 4.0f });

    std::thread host ([&] { processor.setStateInformation (session.getData(), (int) session.getSize()); });
    host.join();

    EXPECT_FALSE (history().undo());
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 0.0f);
    EXPECT_FALSE (history().canUndo());
}

// A host restoring from its own thread while the editor records a step (a paste) is the host's,
// not part of the user's step: the steps made on the settings it replaced go.
TEST_F (EditHistorySteps, AStateRestoredOnAnotherThreadDuringAStepIsTheHosts)
{
    juce::MemoryBlock session;
    processor.getStateInformation (session);
    drag (ParameterIds::lowGain, { 4.0f });
    drag (ParameterIds::midGain, { -2.0f });

    auto restoreTakenForTheUsers = true;
    history().recordAsOneStep (
        [&]
        {
            std::thread host (
                [&]
                {
                    restoreTakenForTheUsers = history().isRecordingAStep();
                    processor.setStateInformation (session.getData(), (int) session.getSize());
                });
            host.join();
        });

    EXPECT_FALSE (restoreTakenForTheUsers);
    EXPECT_FLOAT_EQ (plain (ParameterIds::lowGain), 0.0f);
    EXPECT_EQ (undoAll(), 1);
}

TEST_F (EditHistorySteps, AStateTheHostCannotRestoreKeepsTheHistory)
{
    drag (ParameterIds::lowGain, { 4.0f });
    const char emptyFirstString[] = { 0, 1, 2, 3 };
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (emptyFirstString, (int) sizeof (emptyFirstString));
    EXPECT_TRUE (history().canUndo());
}
} // namespace
