#include "HeapCounter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <string>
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
std::atomic<std::uint64_t> hostCalls{ 0 };

// Where code lives: the dynamic loader, the C and C++ runtime libraries, and this host. The first
// use of a plug-in module's thread-local variable on a thread makes the loader allocate that
// module's block for the thread: once per thread and module, the C library's doing, counted apart.
// A call that reaches the allocator from this host's own code (the framework's hosting glue
// around the plug-in's processing call) is the host's, also counted apart; everything else is
// the plug-in's.
struct AddressRange
{
    std::uintptr_t start = 0, end = 0;
    bool contains (const void* address) const noexcept
    {
        return (std::uintptr_t) address >= start && (std::uintptr_t) address < end;
    }
};

struct CodeMap
{
    AddressRange loader, host;
    std::array<AddressRange, 4> runtime; // libc, libstdc++, libgcc_s, libm
    int runtimeCount = 0;

    bool isRuntime (const void* address) const noexcept
    {
        for (int i = 0; i < runtimeCount; ++i)
            if (runtime[(size_t) i].contains (address))
                return true;
        return false;
    }
};

CodeMap mapCode() noexcept
{
    CodeMap map;
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void* result)
        {
            auto& code = *static_cast<CodeMap*> (result);
            const auto* name = info->dlpi_name == nullptr ? "" : info->dlpi_name;
            AddressRange* range = nullptr;
            if (*name == 0)
                range = &code.host;
            else if (std::strstr (name, "/ld-linux") != nullptr)
                range = &code.loader;
            else if ((std::strstr (name, "/libc.so") != nullptr || std::strstr (name, "/libstdc++.so") != nullptr ||
                      std::strstr (name, "/libgcc_s.so") != nullptr || std::strstr (name, "/libm.so") != nullptr) &&
                     code.runtimeCount < (int) code.runtime.size())
                range = &code.runtime[(size_t) code.runtimeCount++];
            if (range == nullptr || range->end != 0)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                {
                    const auto start = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                    const auto end = start + info->dlpi_phdr[i].p_memsz;
                    range->start = range->start == 0 ? start : std::min<std::uintptr_t> (range->start, start);
                    range->end = std::max<std::uintptr_t> (range->end, end);
                }
            return 0;
        },
        &map);
    return map;
}
const CodeMap code = mapCode();

struct Stack
{
    std::array<void*, framesPerStack> frames{};
    int depth = 0;
    bool isAllocation = false;
};
std::array<Stack, recordedStacks> stacks;
std::atomic<int> stacksTaken{ 0 };

// Out of line, so that the stack always starts with this function and the hook that called it.
__attribute__ ((noinline)) void record (bool isAllocation, const void* caller) noexcept
{
    if (isAllocation && code.loader.contains (caller))
    {
        loaderAllocations.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    // backtrace() may itself allocate while it loads the unwinder: that call must not count.
    insideHook = true;
    Stack stack;
    stack.depth = backtrace (stack.frames.data(), framesPerStack);
    stack.isAllocation = isAllocation;
    insideHook = false;

    int frame = 2;
    while (frame < stack.depth && code.isRuntime (stack.frames[(size_t) frame]))
        ++frame;
    if (frame < stack.depth && code.host.contains (stack.frames[(size_t) frame]))
    {
        hostCalls.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    (isAllocation ? allocations : frees).fetch_add (1, std::memory_order_relaxed);
    const auto slot = stacksTaken.fetch_add (1, std::memory_order_relaxed);
    if (slot < recordedStacks)
        stacks[(size_t) slot] = stack;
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
    return { allocations.load(), frees.load(), loaderAllocations.load(), hostCalls.load() };
}

void resetCounts() noexcept
{
    allocations = 0;
    frees = 0;
    loaderAllocations = 0;
    hostCalls = 0;
    stacksTaken = 0;
}

// Each frame as function (module), through addr2line where the module has symbols.
void printRecordedStacks (std::ostream& stream)
{
    const auto taken = std::min (stacksTaken.load(), recordedStacks);
    for (int i = 0; i < taken; ++i)
    {
        const auto& stack = stacks[(size_t) i];
        stream << "  heap call " << i + 1 << " (" << (stack.isAllocation ? "allocation" : "free") << "):" << std::endl;
        for (int frame = 2; frame < stack.depth; ++frame)
        {
            Dl_info info{};
            if (dladdr (stack.frames[(size_t) frame], &info) == 0 || info.dli_fname == nullptr)
                continue;
            // A return address points after its call: look up the call itself.
            const auto offset = (std::uintptr_t) stack.frames[(size_t) frame] - (std::uintptr_t) info.dli_fbase - 1;
            char command[1024];
            std::snprintf (command,
                           sizeof (command),
                           "addr2line -f -C -e '%s' 0x%lx 2>/dev/null",
                           info.dli_fname,
                           (unsigned long) offset);
            std::string function = "??";
            if (auto* pipe = popen (command, "r"))
            {
                char line[1024];
                if (std::fgets (line, sizeof (line), pipe) != nullptr)
                    function = std::string (line, std::strcspn (line, "\n"));
                pclose (pipe);
            }
            if (function == "??" && info.dli_sname != nullptr)
                function = info.dli_sname;
            stream << "    " << function << " (" << info.dli_fname << ")" << std::endl;
        }
    }
}
} // namespace soak::heap
