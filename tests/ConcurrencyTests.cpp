// The audio thread processing without pause while the message thread does everything a user and a
// host do at the same time. Built with ThreadSanitizer (make test-tsan) this proves the absence of
// data races between the two; in the other builds it checks the output stays finite throughout.
#include "OutputChecks.h"
#include "ParameterIds.h"
#include "PresetTestSupport.h"
#include "TestSignals.h"

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// Processes blocks on its own thread until stopped, counting them, and remembers the first sample
// that was not a finite normal number.
class AudioThread
{
public:
    explicit AudioThread (RodarororAudioProcessor& processorToRun)
        : processor (processorToRun)
        , thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    // Returns once at least one more block than now has been processed, so that every step of the
    // message thread overlaps audio processing whatever the scheduler does.
    void waitForNextBlock() const
    {
        const auto target = blocks.load() + 2;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

    juce::String firstBadSample() const
    {
        const juce::SpinLock::ScopedLockType lock (badSampleLock);
        return badSample;
    }

private:
    void run()
    {
        juce::MidiBuffer midi;
        for (juce::int64 seed = 0; !stop; ++seed)
        {
            auto buffer = testsignals::noise (2, 256, 0.5f, seed);
            processor.processBlock (buffer, midi);
            if (const auto bad = outputchecks::firstBadSample (buffer); bad.isNotEmpty())
            {
                const juce::SpinLock::ScopedLockType lock (badSampleLock);
                if (badSample.isEmpty())
                    badSample = bad;
            }
            ++blocks;
        }
    }

    RodarororAudioProcessor& processor;
    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 };
    mutable juce::SpinLock badSampleLock;
    juce::String badSample;
    std::thread thread;
};

class Concurrency : public PresetTest
{
};
} // namespace

TEST_F (Concurrency, AudioThreadRunsWhileTheMessageThreadAutomatesRestoresLoadsPresetsAndOpensTheEditor)
{
    processor.prepareToPlay (48000.0, 256);
    for (const auto* name : { "Bright", "Dark" })
        makePreset (juce::String (name) + ".rcp", name[0] == 'B' ? 6.0f : -6.0f);
    openBox();
    box->refreshMenu();
    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);

    juce::Random random (99);
    auto& parameters = processor.getParameters();
    {
        AudioThread audio (processor);
        audio.waitForNextBlock();
        for (int round = 0; round < 40; ++round)
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (random.nextFloat());
            audio.waitForNextBlock();

            setParameter (ParameterIds::power, 1.0f);
            setParameter (ParameterIds::oversampling, (float) (round % 4));
            audio.waitForNextBlock();

            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (round % 2 == 0 ? savedState.getData() : state.getData(),
                                           (int) (round % 2 == 0 ? savedState.getSize() : state.getSize()));
            audio.waitForNextBlock();

            box->setSelectedItemIndex (round % box->getNumItems(), juce::sendNotificationSync);
            audio.waitForNextBlock();

            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            editor->setVisible (true);
            deliverPendingMessages();
            audio.waitForNextBlock();
            editor.reset();

            deliverPendingMessages();
        }
        EXPECT_EQ (audio.firstBadSample(), juce::String());
    }
}
