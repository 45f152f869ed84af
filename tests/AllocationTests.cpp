// Counts every heap allocation the counting thread makes while a flag is up, by replacing the
// global allocation functions of this test binary. Other threads (the framework's timer thread)
// are left out: their allocations are not the audio thread's.
#include "ParameterIds.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace juce
{
// The framework's own message pump on Linux, to deliver posted messages without a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
std::atomic<bool> counting{ false };
std::atomic<std::thread::id> countingThread;
std::atomic<int> allocations{ 0 };

void startCounting()
{
    countingThread = std::this_thread::get_id();
    counting = true;
}

void stopCounting()
{
    counting = false;
}

void* allocate (std::size_t size)
{
    if (counting.load() && countingThread.load() == std::this_thread::get_id())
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
// The standard library's temporary buffers (std::stable_sort) come from the nothrow forms; under
// AddressSanitizer those would otherwise be its own and reach the free() below.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}
void operator delete (void* memory, const std::nothrow_t&) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, const std::nothrow_t&) noexcept
{
    std::free (memory);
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
    startCounting();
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
    stopCounting();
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

    startCounting();
    for (int block = 0; block < 60; ++block)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, 0, 1 + (block * 37) % 512);
        power->setValue (block % 3 == 1 ? 0.0f : 1.0f);
        if (block % 3 == 2)
            h.processor.processBlockBypassed (slice, midi);
        else
            h.processor.processBlock (slice, midi);
    }
    stopCounting();
    EXPECT_EQ (allocations.load(), 0);
}

// A parameter automated while the editor is open tells the editor's attachments through an
// AsyncUpdater from the audio thread, which posts to the message queue: a post must find room.
TEST (Allocation, PostingToTheMessageQueueReusesItsStorage)
{
    struct Counter final : public juce::AsyncUpdater
    {
        void handleAsyncUpdate() override { ++delivered; }
        int delivered = 0;
    } counter;
    const auto deliver = []
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    };

    counter.triggerAsyncUpdate();
    deliver();
    for (int post = 0; post < 100; ++post)
    {
        startCounting();
        counter.triggerAsyncUpdate();
        stopCounting();
        deliver();
    }
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (counter.delivered, 101);
}
