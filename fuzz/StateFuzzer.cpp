// Arbitrary bytes as a host's saved state or a downloaded preset: restore them, process a block,
// save the state again; then the same bytes as a preset file given to sombrix2-render. Any crash,
// sanitizer report, hang or runaway allocation is a finding.
#include "FuzzHome.h"
#include "PluginProcessor.h"
#include "Render.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace juce
{
// JUCE's own message pump on Linux; plug-in builds compile the modal loops out.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// One processor for the whole run, as in a host; every input starts from its default state.
struct Session
{
    Session()
    {
        processor.prepareToPlay (48000.0, blockSize);
        processor.getStateInformation (defaultState);
    }

    static constexpr int blockSize = 64;
    juce::ScopedJuceInitialiser_GUI juce;
    RodarororAudioProcessor processor;
    juce::MemoryBlock defaultState;
    juce::AudioBuffer<float> buffer{ 2, blockSize };
    juce::MidiBuffer midi;
    juce::TemporaryFile presetTemporary{ ".rcp" };
    juce::File presetFile{ presetTemporary.getFile() };
};

Session& session()
{
    static Session instance;
    return instance;
}

void processAndSave (Session& s)
{
    for (int ch = 0; ch < s.buffer.getNumChannels(); ++ch)
        for (int i = 0; i < Session::blockSize; ++i)
            s.buffer.setSample (ch, i, (i % 16) < 8 ? 0.5f : -0.5f);
    s.processor.processBlock (s.buffer, s.midi);
    for (int ch = 0; ch < s.buffer.getNumChannels(); ++ch)
        for (int i = 0; i < Session::blockSize; ++i)
            if (!std::isfinite (s.buffer.getSample (ch, i)))
                std::abort();

    juce::MemoryBlock saved;
    s.processor.getStateInformation (saved);
    if (saved.isEmpty())
        std::abort();
}

void restoreDefaults (Session& s)
{
    s.processor.setStateInformation (s.defaultState.getData(), (int) s.defaultState.getSize());
    s.processor.releaseResources();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useAFreshHomeFolder();
    session();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& s = session();
    restoreDefaults (s);
    s.processor.setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));
    processAndSave (s);

    restoreDefaults (s);
    if (!s.presetFile.replaceWithData (data, size))
        std::abort();
    render::Options options;
    options.preset = s.presetFile;
    render::configure (s.processor, options);
    processAndSave (s);

    // The parameter state's timer and any other posted message run as they would in a host.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
    return 0;
}
