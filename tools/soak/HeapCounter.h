#pragma once

// Counts the heap calls (the malloc family and free) that one thread makes while it is inside a
// counted region. The soak host replaces the C library's allocation functions for the whole
// process, and a hosted plug-in, whatever copy of the framework and of operator new it carries,
// allocates through them: so a plug-in's allocation on the audio thread is seen, attributed to
// the region the host opened around its processing call.
#include <cstdint>
#include <ostream>

namespace soak::heap
{
// Opens a counted region on this thread for its lifetime.
class CountedRegion
{
public:
    CountedRegion() noexcept;
    ~CountedRegion();
    CountedRegion (const CountedRegion&) = delete;
    CountedRegion& operator= (const CountedRegion&) = delete;
};

struct Counts
{
    std::uint64_t allocations = 0;
    std::uint64_t frees = 0;
    std::uint64_t threadLocalSetUps = 0; // the loader's, for a module's thread-local variables
    std::uint64_t byHost = 0;            // made by the host's own code around the plug-in's call
};

Counts counts() noexcept;
void resetCounts() noexcept;

// The call stacks of the first few of the plug-in's counted calls, symbolised, for the report.
void printRecordedStacks (std::ostream& stream);
} // namespace soak::heap
