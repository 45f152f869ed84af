// The built plug-ins, hosted, make no heap call while they process, also when the oversampling
// factor changes: JUCE 7.0.5's VST3 wrapper copied a vector on every call, and posted a message
// for every new latency, until the build patched it.
#include "HeapCounter.h"
#include "HostingSupport.h"

#include <sstream>

class HostedProcessing : public ::testing::TestWithParam<Format>
{
};

TEST_P (HostedProcessing, MakesNoHeapCallOnceRunning)
{
    juce::AudioPluginFormatManager manager;
    manager.addDefaultFormats();
    auto plugin = load (GetParam(), manager);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    juce::Random random (24);
    const auto fill = [&]
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    };
    for (int block = 0; block < 4; ++block) // the first calls may size the host's own buffers
    {
        fill();
        plugin->processBlock (buffer, midi);
    }

    // The counting reaches into the plug-in's own binary: saving its state allocates there.
    soak::heap::resetCounts();
    {
        soak::heap::CountedRegion region;
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
    }
    ASSERT_GT (soak::heap::counts().allocations, 0u);

    // The factor changes every 50 blocks between them: the plug-in takes it up, cross-fades and
    // reports its new latency from the audio thread.
    juce::AudioProcessorParameter* oversampling = nullptr;
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) == "OverSampling")
            oversampling = parameter;
    ASSERT_NE (oversampling, nullptr);

    soak::heap::resetCounts();
    for (int block = 0; block < 200; ++block)
    {
        if (block % 50 == 25)
            oversampling->setValue (block % 100 == 25 ? 1.0f : 0.0f);
        fill();
        soak::heap::CountedRegion region;
        plugin->processBlock (buffer, midi);
    }
    const auto counts = soak::heap::counts();
    std::ostringstream stacks;
    soak::heap::printRecordedStacks (stacks);
    EXPECT_EQ (counts.allocations, 0u) << stacks.str();
    EXPECT_EQ (counts.frees, 0u) << stacks.str();
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (BothFormats, HostedProcessing, ::testing::ValuesIn (formats));
