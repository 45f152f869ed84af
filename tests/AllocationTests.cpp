// Counts every heap allocation the process makes while a flag is up, by replacing the global
// allocation functions of this test binary.
#include "ParameterIds.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting{ false };
std::atomic<int> allocations{ 0 };

void* allocate (std::size_t size)
{
    if (counting.load())
        ++allocations;
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void operator delete (void* memory) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}
void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

TEST (Allocation, ProcessBlockNeverAllocatesUnderAutomationAndOversamplingChanges)
{
    ProcessorHarness h (2, 48000.0, 512);
    auto buffer = testsignals::noise (2, 512);
    juce::MidiBuffer midi;
    h.processor.processBlock (buffer, midi);

    juce::Random random (7);
    auto& parameters = h.processor.getParameters();
    counting = true;
    for (int block = 0; block < 400; ++block)
    {
        // Automation arrives between blocks as it does from a host: any parameter, any value.
        for (int n = 0; n < 4; ++n)
            parameters[random.nextInt (parameters.size())]->setValue (random.nextFloat());
        parameters[parameters.size() - 1]->setValue ((float) (block % 4) / 3.0f); // "os"
        parameters[16]->setValue (1.0f);                                          // keep power on
        // Blocks of every length, so that fades and glides run across block boundaries too.
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, 0, 1 + (block * 37) % 512);
        h.processor.processBlock (slice, midi);
    }
    counting = false;
    EXPECT_EQ (allocations.load(), 0);
}

TEST (Allocation, BypassingByPowerSwitchOrHostNeverAllocates)
{
    ProcessorHarness h (2, 48000.0, 512);
    h.set (ParameterIds::oversampling, 3.0f);
    h.processor.prepareToPlay (48000.0, 512);
    auto buffer = testsignals::noise (2, 512);
    juce::MidiBuffer midi;
    auto* power = h.processor.valueTreeState->getParameter (ParameterIds::power);

    counting = true;
    for (int block = 0; block < 60; ++block)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, 0, 1 + (block * 37) % 512);
        power->setValue (block % 3 == 1 ? 0.0f : 1.0f);
        if (block % 3 == 2)
            h.processor.processBlockBypassed (slice, midi);
        else
            h.processor.processBlock (slice, midi);
    }
    counting = false;
    EXPECT_EQ (allocations.load(), 0);
}
