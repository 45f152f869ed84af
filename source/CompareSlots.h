#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// A/B comparison: two complete settings, one of them in the parameters, the other kept here. The
// session state carries the other slot as a child of its own; preset files never do.
//
// Switching and copying run on the message thread; the state may be taken on any thread but the
// audio thread.
class CompareSlots
{
public:
    explicit CompareSlots (juce::AudioProcessor& processorToCompare);

    bool isSlotBActive() const;

    // The other slot as a state child, or an invalid tree while B equals A and A is in use, so that
    // a state with nothing to compare stays as it has always been written.
    juce::ValueTree toStateChild() const;

    // Restores a child written by toStateChild, named `stateChildType`, or, for a state written
    // without one, starts over with both slots equal to the current settings and A in use.
    void restoreFromStateChild (const juce::ValueTree& child);

    // As steps of the edit history, which performs and can undo them: the switch, which puts the
    // other slot into the parameters all at once and keeps the current settings as the other
    // slot, and the copy, which makes the other slot equal to the current settings.
    std::unique_ptr<juce::UndoableAction> switchStep();
    std::unique_ptr<juce::UndoableAction> copyStep();

    static inline const juce::Identifier stateChildType{ "COMPARE" };

private:
    class Switch;
    class Copy;

    void switchSlots();

    juce::AudioProcessor& processor;
    juce::CriticalSection lock;
    std::vector<float> other;
    bool slotBActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompareSlots)
};
