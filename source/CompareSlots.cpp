/*
 * Keeps the other A/B slot as normalised values, one per parameter in the processor's order,
 * guarded by a lock, and offers switching and copying as undoable actions for the edit history. A
 * switch swaps that vector with the live values under the lock, then sets each parameter outside
 * it as one host gesture; a copy only overwrites the stored vector and keeps the old one for undo.
 * The state child stores plain values keyed by parameter ID, and restoring reads them back by ID
 * and clamps them into each range.
 */
#include "CompareSlots.h"

#include "EditHistory.h"

#include <cmath>
#include <utility>

namespace
{
// The attribute and child names that toStateChild writes and restoreFromStateChild reads.
const juce::Identifier activeProperty ("active"), parameterType ("PARAM"), idProperty ("id"), valueProperty ("value");

// Null for parameters that are not ranged: the state child neither writes nor reads them, so their
// slot entry stays as taken from the processor.
juce::RangedAudioParameter* ranged (juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<juce::RangedAudioParameter*> (parameter);
}
} // namespace

// Switching is its own inverse: it swaps the parameters with the other slot.
class CompareSlots::Switch final : public juce::UndoableAction
{
public:
    explicit Switch (CompareSlots& slotsToSwitch)
        : slots (slotsToSwitch)
    {
    }

    bool perform() override
    {
        slots.switchSlots();
        return true;
    }
    // Undoing a switch is a second switch, which swaps the slots back and flips slotBActive again.
    bool undo() override { return perform(); }
    int getSizeInUnits() override { return 1; }

private:
    CompareSlots& slots;
};

class CompareSlots::Copy final : public juce::UndoableAction
{
public:
    explicit Copy (CompareSlots& slotsToCopy)
        : slots (slotsToCopy)
    {
    }

    bool perform() override
    {
        const juce::ScopedLock hold (slots.lock);
        // The current settings become the other slot, and the old slot is kept for undo; the
        // parameters themselves are not touched.
        overwritten = std::exchange (slots.other, normalisedValues (slots.processor));
        return true;
    }

    bool undo() override
    {
        const juce::ScopedLock hold (slots.lock);
        // Only the stored slot goes back; the parameters and the active slot stay as they are.
        slots.other = overwritten;
        return true;
    }

    int getSizeInUnits() override { return 1; }

private:
    CompareSlots& slots;
    std::vector<float> overwritten;
};

// Both slots start equal to the current settings, so toStateChild writes nothing until they differ
// or B is in use.
CompareSlots::CompareSlots (juce::AudioProcessor& processorToCompare)
    : processor (processorToCompare)
    , other (normalisedValues (processor))
{
}

bool CompareSlots::isSlotBActive() const
{
    const juce::ScopedLock hold (lock);
    return slotBActive;
}

void CompareSlots::switchSlots()
{
    std::vector<float> incoming;
    {
        const juce::ScopedLock hold (lock);
        // The swap and the flip happen together under the lock; the lock is released before the
        // parameters are set, so setting them and whatever it notifies runs without it held.
        incoming = std::exchange (other, normalisedValues (processor));
        slotBActive = !slotBActive;
    }

    const auto& parameters = processor.getParameters();
    // Each parameter already at its incoming value is skipped by setAsOneGesture and sends no
    // gesture.
    for (size_t i = 0; i < incoming.size(); ++i)
        setAsOneGesture (*parameters[(int) i], incoming[i]);
}

std::unique_ptr<juce::UndoableAction> CompareSlots::switchStep()
{
    return std::make_unique<Switch> (*this);
}

std::unique_ptr<juce::UndoableAction> CompareSlots::copyStep()
{
    return std::make_unique<Copy> (*this);
}

juce::ValueTree CompareSlots::toStateChild() const
{
    const juce::ScopedLock hold (lock);
    // With nothing to compare, an invalid tree is returned and the state is written without the
    // child.
    if (!slotBActive && other == normalisedValues (processor))
        return {};

    juce::ValueTree child (stateChildType);
    child.setProperty (activeProperty, slotBActive ? "B" : "A", nullptr);
    const auto& parameters = processor.getParameters();
    // Plain units: for a linear range of 0 to 100, a normalised 0.25 is written as 25.
    for (size_t i = 0; i < other.size(); ++i)
        if (auto* parameter = ranged (parameters[(int) i]))
            child.appendChild ({ parameterType,
                                 { { idProperty, parameter->getParameterID() },
                                   { valueProperty, parameter->convertFrom0to1 (other[i]) } } },
                               nullptr);
    return child;
}

void CompareSlots::restoreFromStateChild (const juce::ValueTree& child)
{
    // Starting from the current settings, any parameter missing from the child or with an unusable
    // value keeps its current value in the other slot; an invalid child leaves both slots equal.
    auto values = normalisedValues (processor);
    const auto& parameters = processor.getParameters();
    for (size_t i = 0; i < values.size(); ++i)
    {
        auto* parameter = ranged (parameters[(int) i]);
        if (parameter == nullptr)
            continue;
        // Values that are no number, or no finite one, keep the current setting, as out-of-range
        // ones are clamped, like the parameters' own.
        const auto stored = child.getChildWithProperty (idProperty, parameter->getParameterID())[valueProperty];
        const auto plain = static_cast<double> (stored);
        // A missing child or property gives a void value, which is none of these types and is
        // skipped; a stored 15 for a range of 0 to 10 is clamped to 10, normalised 1.
        if ((stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isString()) && std::isfinite (plain))
        {
            const auto& range = parameter->getNormalisableRange();
            values[i] =
                parameter->convertTo0to1 ((float) juce::jlimit ((double) range.start, (double) range.end, plain));
        }
    }

    const juce::ScopedLock hold (lock);
    other = std::move (values);
    // Anything but "B", a missing property included, makes A the active slot.
    slotBActive = child[activeProperty].toString() == "B";
}
