#include "HeapCounter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

// glibc's own allocator under its exported internal names: the replacements below count and then
// hand every call on to it.
extern "C"
{
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* memory, std::size_t size);
    void* __libc_memalign (std::size_t alignment, std::size_t size);
    void __libc_free (void* memory);
}

namespace
{
constexpr int recordedStacks = 8;
constexpr int framesPerStack = 24;

// Thread-local storage in the executable itself needs no allocation to reach, so the hooks may
// read it from inside malloc.
thread_local bool insideCountedRegion = false;
thread_local bool insideHook = false;

std::atomic<std::uint64_t> allocations{ 0 };
std::atomic<std::uint64_t> frees{ 0 };
std::atomic<std::uint64_t> loaderAllocations{ 0 };

// The dynamic loader's code. The first use of a thread-local variable of a loaded plug-in on a
// thread makes the loader allocate that module's block for the thread: once per thread and
// module, the C library's doing and no per-block cost, so it is counted apart.
struct AddressRange
{
    std::uintptr_t start = 0, end = 0;
    bool contains (const void* address) const noexcept
    {
        return (std::uintptr_t) address >= start && (std::uintptr_t) address < end;
    }
};

AddressRange findLoader() noexcept
{
    AddressRange loader;
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void* result)
        {
            if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, "/ld-linux") == nullptr)
                return 0;
            auto& range = *static_cast<AddressRange*> (result);
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                {
                    const auto start = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                    const auto end = start + info->dlpi_phdr[i].p_memsz;
                    range.start = range.start == 0 ? start : std::min<std::uintptr_t> (range.start, start);
                    range.end = std::max<std::uintptr_t> (range.end, end);
                }
            return 1;
        },
        &loader);
    return loader;
}
const AddressRange loaderCode = findLoader();

struct Stack
{
    std::array<void*, framesPerStack> frames{};
    int depth = 0;
    bool isAllocation = false;
};
std::array<Stack, recordedStacks> stacks;
std::atomic<int> stacksTaken{ 0 };

void record (bool isAllocation, const void* caller) noexcept
{
    if (isAllocation && loaderCode.contains (caller))
    {
        loaderAllocations.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    (isAllocation ? allocations : frees).fetch_add (1, std::memory_order_relaxed);
    const auto slot = stacksTaken.fetch_add (1, std::memory_order_relaxed);
    if (slot >= recordedStacks)
        return;
    // backtrace() may itself allocate while it loads the unwinder: that call must not count.
    insideHook = true;
    stacks[(size_t) slot].depth = backtrace (stacks[(size_t) slot].frames.data(), framesPerStack);
    stacks[(size_t) slot].isAllocation = isAllocation;
    insideHook = false;
}

inline bool counting() noexcept
{
    return insideCountedRegion && !insideHook;
}

// The unwinder is loaded on the first backtrace(), which allocates: do that before any region.
[[maybe_unused]] const int unwinderLoaded = []
{
    std::array<void*, 2> frames{};
    return backtrace (frames.data(), (int) frames.size());
}();
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        if (counting())
            record (true, __builtin_return_address (0));
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        if (counting())
            record (true, __builtin_return_address (0));
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, std::size_t size)
    {
        if (counting())
            record (true, __builtin_return_address (0));
        return __libc_realloc (memory, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        if (counting())
            record (true, __builtin_return_address (0));
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        if (counting())
            record (true, __builtin_return_address (0));
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        if (counting())
            record (true, __builtin_return_address (0));
        auto* memory = __libc_memalign (alignment, size);
        if (memory == nullptr)
            return ENOMEM;
        *result = memory;
        return 0;
    }

    void free (void* memory)
    {
        if (memory != nullptr && counting())
            record (false, __builtin_return_address (0));
        __libc_free (memory);
    }
}

namespace soak::heap
{
CountedRegion::CountedRegion() noexcept
{
    insideCountedRegion = true;
}

CountedRegion::~CountedRegion()
{
    insideCountedRegion = false;
}

Counts counts() noexcept
{
    return { allocations.load(), frees.load(), loaderAllocations.load() };
}

void resetCounts() noexcept
{
    allocations = 0;
    frees = 0;
    loaderAllocations = 0;
    stacksTaken = 0;
}

void printRecordedStacks (std::ostream& stream)
{
    const auto taken = std::min (stacksTaken.load(), recordedStacks);
    for (int i = 0; i < taken; ++i)
    {
        const auto& stack = stacks[(size_t) i];
        stream << "  heap call " << i + 1 << " (" << (stack.isAllocation ? "allocation" : "free") << "):" << std::endl;
        stream.flush();
        // Straight to the descriptor: the symbol names need no allocation that way.
        backtrace_symbols_fd (stack.frames.data(), stack.depth, STDOUT_FILENO);
    }
}
} // namespace soak::heap
