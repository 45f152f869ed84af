/*
 * Records parameter changes as steps of a juce::UndoManager. A gesture's start value is held per
 * parameter index and compared at its end with the current value to make a ParameterChange;
 * recordAsOneStep instead takes every normalised value before and after a change and records those
 * that differ. While a step is performed, undone or redone, `applying` is set so the gestures
 * setAsOneGesture sends then are not recorded again. clear only marks the history, and the next
 * step, undo or redo on the message thread empties it first.
 */
#include "EditHistory.h"

#include <cmath>
#include <limits>
#include <utility>

void setAsOneGesture (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    // A value already in place sends no gesture and no notification to the host.
    if (parameter.getValue() == normalisedValue)
        return;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

std::vector<float> normalisedValues (const juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// The values some parameters had before a step and have after it.
class EditHistory::ParameterChange final : public juce::UndoableAction
{
public:
    struct Value
    {
        juce::AudioProcessorParameter* parameter;
        float before, after;
    };

    explicit ParameterChange (std::vector<Value> changedValues)
        : values (std::move (changedValues))
    {
    }

    // Each parameter gets a gesture of its own, in the recorded order; undo does the same with the
    // before-values.
    bool perform() override
    {
        for (const auto& value : values)
            setAsOneGesture (*value.parameter, value.after);
        return true;
    }

    bool undo() override
    {
        for (const auto& value : values)
            setAsOneGesture (*value.parameter, value.before);
        return true;
    }

    // Every step counts the same against the history's length.
    int getSizeInUnits() override { return 1; }

private:
    std::vector<Value> values;
};

EditHistory::EditHistory (juce::AudioProcessor& processorToWatch)
    : processor (processorToWatch)
    , valuesAtGestureStart ((size_t) processorToWatch.getParameters().size(), std::numeric_limits<float>::quiet_NaN())
{
    // Each step is one unit in a transaction of its own, so both limits count steps.
    steps.setMaxNumberOfStoredUnits (maximumSteps, maximumSteps);
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

EditHistory::~EditHistory()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void EditHistory::addStep (std::unique_ptr<juce::UndoableAction> action)
{
    // A clear marked from another thread runs before the new step goes in, so the new step is not
    // thrown away with the old ones.
    clearIfMarked();
    // Set while the action runs, so the gestures it sends are ignored by parameterGestureChanged.
    const juce::ScopedValueSetter<bool> applyingStep (applying, true);
    steps.beginNewTransaction();
    // The undo manager takes ownership of the released action and performs it now.
    steps.perform (action.release());
}

void EditHistory::recordAsOneStep (const std::function<void()>& change)
{
    const auto before = normalisedValues (processor);
    {
        // Gestures on this thread are ignored while `change` runs; the guard resets the marker
        // even if `change` throws.
        recordingThread = juce::Thread::getCurrentThreadId();
        const juce::ScopeGuard stopRecording{ [this] { recordingThread = nullptr; } };
        change();
    }
    const auto after = normalisedValues (processor);

    const auto& parameters = processor.getParameters();
    std::vector<ParameterChange::Value> changed;
    // Only differing parameters count: a paste that sets three parameters, one to its current
    // value, records two.
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed.push_back ({ parameters[(int) i], before[i], after[i] });
    // Performing the step sets the after-values, which are already there, so setAsOneGesture does
    // nothing; an unchanged run adds no empty step.
    if (!changed.empty())
        addStep (std::make_unique<ParameterChange> (std::move (changed)));
}

void EditHistory::perform (std::unique_ptr<juce::UndoableAction> action)
{
    addStep (std::move (action));
}

bool EditHistory::undo()
{
    clearIfMarked();
    const juce::ScopedValueSetter<bool> applyingStep (applying, true);
    return steps.undo();
}

bool EditHistory::redo()
{
    clearIfMarked();
    const juce::ScopedValueSetter<bool> applyingStep (applying, true);
    return steps.redo();
}

void EditHistory::clear()
{
    // Off the message thread only the atomic mark is set; canUndo and canRedo report false until
    // the next use clears it.
    clearPending = true;
    if (juce::MessageManager::existsAndIsCurrentThread())
        clearIfMarked();
}

void EditHistory::clearIfMarked()
{
    // Reading and resetting the mark in one step empties the history once per mark.
    if (clearPending.exchange (false))
        steps.clearUndoHistory();
}

// Gestures come from the editor on the message thread. Those that undo, redo or a recorded step
// make in passing are already accounted for.
void EditHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Gestures sent while a step is applied or recorded, or from any other thread, are not the
    // editor's and are skipped.
    if (applying || isRecordingAStep() || !juce::MessageManager::existsAndIsCurrentThread())
        return;
    // An index outside the list taken at construction is ignored.
    if (parameterIndex < 0 || (size_t) parameterIndex >= valuesAtGestureStart.size())
        return;

    auto& parameter = *processor.getParameters()[parameterIndex];
    auto& atStart = valuesAtGestureStart[(size_t) parameterIndex];
    if (gestureIsStarting)
    {
        atStart = parameter.getValue();
        return;
    }

    // Resetting to NaN drops an end with no recorded start, and a second end after it; a drag that
    // returns to where it began records nothing.
    const auto before = std::exchange (atStart, std::numeric_limits<float>::quiet_NaN());
    const auto after = parameter.getValue();
    if (std::isnan (before) || before == after)
        return;
    // A drag from 0.2 to 0.7 becomes one step; performing it sets 0.7, already in place, so no
    // second gesture reaches the host.
    addStep (std::make_unique<ParameterChange> (std::vector<ParameterChange::Value>{ { &parameter, before, after } }));
}
