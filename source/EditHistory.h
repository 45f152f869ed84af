#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Sets a parameter as the user's own change: the host hears it as one gesture, so that it writes
// it into automation in its touch and latch modes as it would a turn of the knob.
void setAsOneGesture (juce::AudioProcessorParameter& parameter, float normalisedValue);

// Every parameter's normalised value, in the processor's order.
std::vector<float> normalisedValues (const juce::AudioProcessor& processor);

// The user's undo and redo. Every change the editor makes to a parameter comes as a gesture (a
// whole drag, a click, a double-click reset, a key or wheel step) and is one step; a preset load,
// a paste or an A/B switch is recorded as one step too. The host's own changes (automation, its
// controls, its presets) make no gesture here and are not recorded: the host has its own undo,
// and a replayed automation lane must not fill this one. Undo and redo set the parameters as any
// change does, so the chain glides to them.
//
// Message thread only, but for clear().
class EditHistory final : private juce::AudioProcessorParameter::Listener
{
public:
    // The oldest steps go once there are more than this.
    static constexpr int maximumSteps = 200;

    explicit EditHistory (juce::AudioProcessor& processorToWatch);
    ~EditHistory() override;

    // Runs `change` and records what it does to the parameters as one step.
    void recordAsOneStep (const std::function<void()>& change);

    // Performs `action` as one step of its own.
    void perform (std::unique_ptr<juce::UndoableAction> action);

    // True on the thread that runs recordAsOneStep's change, while it runs: what happens then is
    // the user's. A host restoring on another thread meanwhile is not.
    bool isRecordingAStep() const noexcept { return recordingThread.load() == juce::Thread::getCurrentThreadId(); }

    bool undo();
    bool redo();
    bool canUndo() const { return !clearPending && steps.canUndo(); }
    bool canRedo() const { return !clearPending && steps.canRedo(); }

    // For when the settings the steps were made on are gone (the host restored a session). Hosts
    // may restore from another thread, and may delete the processor right after: the history is
    // then only marked, and cleared on the message thread before it is next used, so that nothing
    // is left pending on the message thread for an object that may be gone.
    void clear();

    // Tells its listeners (asynchronously) whenever a step is added, undone, redone or cleared.
    juce::ChangeBroadcaster& changes() { return steps; }

private:
    class ParameterChange;

    void clearIfMarked();
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void addStep (std::unique_ptr<juce::UndoableAction> action);

    juce::AudioProcessor& processor;
    juce::UndoManager steps;
    // Each parameter's value when its gesture began; NaN when it is not in a gesture.
    std::vector<float> valuesAtGestureStart;
    // The thread running recordAsOneStep's change, while it runs.
    std::atomic<juce::Thread::ThreadID> recordingThread{ nullptr };
    bool applying = false;
    std::atomic<bool> clearPending{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};
