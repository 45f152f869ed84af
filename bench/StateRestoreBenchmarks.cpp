// Restoring crafted state blobs: each must cost well under a millisecond and a small, bounded
// amount of memory however large its counts and sizes claim to be.
#include "../tests/HostileBlobs.h"
#include "PluginProcessor.h"
#include "StateReader.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Live and peak heap bytes while `tracking` is up, from every allocation of this program.
std::atomic<bool> tracking{ false };
// Live bytes are counted as malloc_usable_size, what the allocator really reserved, and release
// subtracts that same amount; the peak only ever rises.
std::atomic<long long> liveBytes{ 0 }, peakBytes{ 0 };

void* allocate (std::size_t size)
{
    // A zero-byte request becomes one byte, so a zero-size new still gets its own pointer.
    auto* memory = std::malloc (size == 0 ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    if (tracking.load (std::memory_order_relaxed))
    {
        const auto live = liveBytes += (long long) malloc_usable_size (memory);
        auto peak = peakBytes.load();
        // Raises the peak only while this live total exceeds it; a failed exchange reloads the
        // peak and retries, so a concurrent smaller total cannot lower it.
        while (live > peak && !peakBytes.compare_exchange_weak (peak, live))
        {
        }
    }
    return memory;
}

void release (void* memory) noexcept
{
    if (memory != nullptr && tracking.load (std::memory_order_relaxed))
        liveBytes -= (long long) malloc_usable_size (memory);
    std::free (memory);
}

// The peak heap growth while `work` runs, in bytes.
template <typename Work> long long peakHeapGrowthOf (Work&& work)
{
    // Both counters start from zero, so the result is growth during the work alone: allocating 64
    // then 32 bytes and freeing the 64 yields 96.
    liveBytes = 0;
    peakBytes = 0;
    tracking = true;
    work();
    tracking = false;
    return peakBytes.load();
}

const hostileblobs::Named& blobNumber (benchmark::State& state)
{
    // Built once and shared by both benchmarks; range(0) indexes it.
    static const auto blobs = hostileblobs::all();
    const auto& blob = blobs[(size_t) state.range (0)];
    state.SetLabel (blob.name);
    return blob;
}

void BM_ReadCraftedBlob (benchmark::State& state)
{
    const auto& blob = blobNumber (state);
    const auto read = [&blob]
    { benchmark::DoNotOptimize (state::readStateTree (blob.blob.getData(), blob.blob.getSize())); };
    for (auto _ : state)
        read();
    state.counters["blob_bytes"] = (double) blob.blob.getSize();
    // Measured in one extra call after the timed loop, so the tracking's atomic updates stay out
    // of the timings.
    state.counters["peak_heap_bytes"] = (double) peakHeapGrowthOf (read);
}

void BM_RestoreCraftedBlob (benchmark::State& state)
{
    const auto& blob = blobNumber (state);
    RodarororAudioProcessor processor;
    const auto restore = [&] { processor.setStateInformation (blob.blob.getData(), (int) blob.blob.getSize()); };
    for (auto _ : state)
        restore();
    state.counters["blob_bytes"] = (double) blob.blob.getSize();
    state.counters["peak_heap_bytes"] = (double) peakHeapGrowthOf (restore);
}

void everyCraftedBlob (benchmark::internal::Benchmark* benchmark)
{
    // One run per blob, indices 0 through the last.
    benchmark->DenseRange (0, (int) hostileblobs::all().size() - 1)->Unit (benchmark::kMicrosecond);
}
} // namespace

// Every global new and delete, sized forms included, goes through allocate and release so the
// tracking sees each allocation and each release.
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
    release (memory);
}
void operator delete[] (void* memory) noexcept
{
    release (memory);
}
void operator delete (void* memory, std::size_t) noexcept
{
    release (memory);
}
void operator delete[] (void* memory, std::size_t) noexcept
{
    release (memory);
}

BENCHMARK (BM_ReadCraftedBlob)->Apply (everyCraftedBlob);
BENCHMARK (BM_RestoreCraftedBlob)->Apply (everyCraftedBlob);
