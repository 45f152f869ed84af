/*
 * Soak-tests one plug-in by loading it into several instances and pushing generated stereo input
 * through them on a real-time audio thread, block by block at the device period or, in fast mode,
 * back to back. Meanwhile the message thread acts on the instances the way a user and a host
 * would: automation, knob gestures, state saves and restores, presets, editors, oversampling,
 * bypass, and replacing whole instances. A watchdog thread watches both threads for hangs, and a
 * signal handler reports crashes. Each slot's atomic `live` pointer hands an instance to the audio
 * thread, and `completedCycles` is the clock that the message thread's schedule follows. `run`
 * sets everything up before any thread starts and checks state round-trips only after the audio
 * thread has joined.
 */
#include "Soak.h"

#include "HeapCounter.h"
#include "HostedPlugins.h"
#include "SoakInput.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <iostream>
#include <malloc.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace juce
{
// JUCE's own message pump on Linux, which a host without modal loops turns itself.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace soak
{
namespace
{
    constexpr int channels = 2;
    // One block's duration; for example, 512 samples at 48000 Hz gives about 10.67 ms.
    constexpr double periodSeconds = blockSize / sampleRate;
    // Truncated to whole nanoseconds; every block's time share is measured against this.
    constexpr std::int64_t periodNanoseconds = (std::int64_t) (periodSeconds * 1e9);
    // Caps on concurrent activity: open editor windows, knob gestures in flight, automation lanes,
    // and saved states kept for later restores.
    constexpr int maximumOpenEditors = 2;
    constexpr int maximumGestures = 4;
    constexpr int automationLanes = 4;
    constexpr int statePoolSize = 16;

    // Monotonic time, so changes to the wall clock never move deadlines; 2 s and 5 ns comes back
    // as 2000000005.
    std::int64_t nanosecondsNow() noexcept
    {
        timespec now{};
        clock_gettime (CLOCK_MONOTONIC, &now);
        return (std::int64_t) now.tv_sec * 1000000000 + now.tv_nsec;
    }

    // Free heap pages go back to the system first, so that what is counted is what is in use, not
    // how the allocator happens to hold its free space at that moment.
    std::int64_t residentBytes()
    {
        // malloc_trim(0) hands free heap pages back to the kernel before the resident size is
        // read.
        malloc_trim (0);
        std::int64_t pages = 0, resident = 0;
        // statm's first two fields are the total and resident sizes in pages; only the resident
        // count is used.
        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            // If parsing fails, or the file cannot be opened, the result is 0 bytes.
            if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose (statm);
        }
        return resident * (std::int64_t) sysconf (_SC_PAGESIZE);
    }

    // What each thread is doing, for the watchdog's and the crash handler's last words.
    std::atomic<const char*> messageThreadActivity{ "starting" };
    // -1 while the audio thread is outside every instance; otherwise the index of the slot whose
    // processBlock is running.
    std::atomic<int> audioThreadSlot{ -1 };

    // Writes straight to the file descriptor, with no stdio buffering, so the text is already out
    // when the process ends through _Exit, which flushes nothing; a short write is ignored.
    void writeText (const char* text)
    {
        [[maybe_unused]] const auto written = ::write (STDOUT_FILENO, text, std::strlen (text));
    }

    // Prints the text of the last ActivityScope on the message thread and the 1-based instance the
    // audio thread is inside, if any.
    void writeWhereThreadsWere()
    {
        writeText ("message thread: ");
        writeText (messageThreadActivity.load());
        writeText ("\naudio thread: ");
        const auto slot = audioThreadSlot.load();
        if (slot < 0)
            writeText ("outside the plug-in\n");
        else
        {
            char text[64];
            std::snprintf (text, sizeof (text), "inside instance %d\n", slot + 1);
            writeText (text);
        }
    }

    // Runs on a fatal signal: prints the signal's name, where each thread was, and a backtrace,
    // then ends with exit code 4 (a hang ends with 3) without running destructors or atexit
    // handlers.
    void onFatalSignal (int signalNumber)
    {
        writeText ("\nsombrix2-soak: CRASH (");
        writeText (strsignal (signalNumber));
        writeText (")\n");
        writeWhereThreadsWere();
        void* frames[64];
        // backtrace fills at most 64 frames, and backtrace_symbols_fd writes their symbols
        // directly to stdout.
        backtrace_symbols_fd (frames, backtrace (frames, 64), STDOUT_FILENO);
        writeText ("SUMMARY FAIL crash\n");
        std::_Exit (4);
    }

    // The same handler covers all five fatal signals; sa_mask is emptied so that no extra signals
    // are blocked while it runs.
    void installCrashHandler()
    {
        struct sigaction action
        {
        };
        action.sa_handler = onFatalSignal;
        sigemptyset (&action.sa_mask);
        for (auto signalNumber : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
            sigaction (signalNumber, &action, nullptr);
    }

    // Xlib's default error handler ends the process at the first error, such as a property asked of
    // a window manager that Xvfb does not run. A console host gets no handler from the framework (it
    // installs one only for its own applications), so this host installs one, as desktop hosts do,
    // and counts what it catches.
    std::atomic<std::uint64_t> xErrors{ 0 };

    // The parameters stand in for the Display and event pointers, since the library is reached
    // only through a looked-up symbol; returning 0 lets Xlib carry on.
    int countXError (void*, void*)
    {
        ++xErrors;
        return 0;
    }

    void installXErrorHandler()
    {
        // Static, so the library handle stays open for the rest of the process. If libX11 or the
        // symbol cannot be found, no handler is installed and Xlib keeps its default.
        static juce::DynamicLibrary x11 ("libX11.so.6");
        using Handler = int (*) (void*, void*);
        if (auto* setErrorHandler = (Handler (*) (Handler)) x11.getFunction ("XSetErrorHandler"))
            setErrorHandler (countXError);
    }

    // Publishes what the message thread is doing for the hang and crash reports. The text must be
    // a string literal, because only the pointer is stored. The destructor writes "idle" rather
    // than the previous text, so nested scopes would lose the outer description.
    struct ActivityScope
    {
        explicit ActivityScope (const char* what) { messageThreadActivity = what; }
        ~ActivityScope() { messageThreadActivity = "idle"; }
    };

    // Parameters that set a level are automated only between their bottom and their default (no
    // more than unity gain), so that the +24 dBFS bound on the output means a fault, not a setting.
    bool setsALevel (const juce::String& name)
    {
        // Case-insensitive substring match; "Output Ceiling" and "Input Drive" both count as
        // levels, so automation never takes them above their default value.
        for (const auto* word : { "gain", "level", "volume", "input", "output", "trim", "makeup" })
            if (name.containsIgnoreCase (word))
                return true;
        return false;
    }

    // A top-level window that owns one plug-in editor. It remembers the editor's first size so
    // that resizes scale from that size, and it carries the audio-time moments at which runEditors
    // opened it and will close it.
    class EditorWindow final : public juce::DocumentWindow
    {
    public:
        EditorWindow (juce::AudioProcessorEditor* editor, const juce::String& title)
            : DocumentWindow (title, juce::Colours::black, 0, true)
        {
            setUsingNativeTitleBar (true);
            // The window takes ownership of the editor component and sizes itself to it.
            setContentOwned (editor, true);
            originalSize = { editor->getWidth(), editor->getHeight() };
            setVisible (true);
        }

        // Ignored, so windows close only when runEditors or replaceInstance reset them.
        void closeButtonPressed() override {}

        juce::Point<int> originalSize;
        double openedAt = 0.0, closeAt = 0.0;
    };

    // Per-instance state. `owner` holds the instance on the message thread, and `live` is the copy
    // of the pointer that the audio thread reads; null in `live` means the audio thread skips the
    // slot. `buffer` is the slot's own in-place processing buffer.
    struct Slot
    {
        std::atomic<juce::AudioPluginInstance*> live{ nullptr };
        std::atomic<bool> bypassed{ false };
        // Where the last input block with a non-finite sample ended, in samples (audio thread).
        std::int64_t nonFiniteInputUntil = -1;
        std::unique_ptr<juce::AudioPluginInstance> owner; // the message thread's
        std::unique_ptr<EditorWindow> editor;
        juce::AudioBuffer<float> buffer{ channels, blockSize };
    };

    // One knob turn. The values are normalised 0..1, the times are in audio seconds, and lastWrite
    // starts at -1 so the first step is written at once.
    struct Gesture
    {
        int slot = 0, parameter = 0;
        float from = 0.0f, to = 0.0f;
        double start = 0.0, length = 1.0, lastWrite = -1.0;
    };

    // One automation lane. `rate` is in cycles per audio second, `phase` is a 0..1 offset into the
    // cycle, and `retargetAt` is when the lane moves to the next parameter.
    struct Lane
    {
        int slot = 0, parameter = 0;
        double retargetAt = 0.0, rate = 1.0, phase = 0.0, lastWrite = -1.0;
    };

    class Session
    {
    public:
        // The length is rounded up to whole blocks: 1 s at 48000 Hz in 512-sample blocks is 93.75
        // blocks, rounded to 94, which gives 48128 samples. Seeding from options.seed makes the
        // random draws repeat for the same seed.
        Session (const Options& optionsToUse, Results& resultsToFill)
            : options (optionsToUse)
            , results (resultsToFill)
            , totalSamples ((std::int64_t) std::ceil (options.seconds * sampleRate / blockSize) * blockSize)
            , input (options.seed, sampleRate, totalSamples)
            , random ((juce::int64) options.seed * 7919 + 1)
            , slots ((size_t) options.instances)
        {
            formats.addDefaultFormats();
            // Every counter is listed at zero so the report shows actions that never happened;
            // "preset loads refused" and "editors refused" appear only once they occur.
            for (const auto* name : { "parameter moves (human, in gestures)",
                                      "parameter gestures",
                                      "parameter values (automation)",
                                      "state saves",
                                      "state restores, same instance",
                                      "state restores, across instances",
                                      "preset loads",
                                      "editors opened",
                                      "editors resized",
                                      "editors closed",
                                      "oversampling changes",
                                      "host bypass toggles",
                                      "instances removed",
                                      "instances inserted" })
                results.actions[name] = 0;
        }

        // The order matters: instances exist before their parameters are learned, setup ends
        // before the threads start, and the watchdog keeps running through finish until
        // sessionOver is set.
        void run()
        {
            installCrashHandler();
            if (!findPlugin())
                return;
            // Any instance that fails to start ends the run with an error before any thread is
            // started.
            for (size_t i = 0; i < slots.size(); ++i)
            {
                juce::String error;
                slots[i].owner = createInstance (error);
                if (slots[i].owner == nullptr)
                {
                    results.errors.add ("cannot start instance " + juce::String (i + 1) + ": " + error);
                    return;
                }
            }
            // Slot 0 stands for all instances: the parameter indices, the oversampling values and
            // the editor check learned from it are used on every slot.
            learnParameters (*slots[0].owner);
            checkHeapHooksSeePlugin (*slots[0].owner);
            findPresets();
            decideOnEditors();
            // Only now can the audio thread see the instances; until this point every `live`
            // pointer is null.
            for (auto& slot : slots)
                slot.live = slot.owner.get();

            results.rssStart = { 0.0, residentBytes() };
            baselineSecond = memoryWarmUpSeconds;
            scheduleFirstActions();

            // Three threads: audio and watchdog start here, and the message loop runs on this
            // thread until the audio thread reports it has finished.
            std::thread audio ([this] { audioThread(); });
            std::thread watchdog ([this] { watchdogThread(); });
            messageLoop();
            audio.join();
            closeEditors();
            results.rssEnd = { audioSeconds(), residentBytes() };
            // A run shorter than the warm-up never takes a baseline, so the end reading is used as
            // the baseline and growth reads as zero.
            if (!baselineTaken)
                results.rssBaseline = results.rssEnd;

            finish();
            // finish does not advance messageBeat, so a round-trip check taking over 60 s is
            // reported by the watchdog as a message-thread hang.
            sessionOver = true;
            watchdog.join();
        }

    private:
        // ---------------------------------------------------------------- loading
        bool findPlugin()
        {
            // Two failures are told apart: no format handles the path at all, or a format handles
            // it but finds no plug-in there.
            const auto found = hostedplugins::find (formats, options.plugin, options.lv2Path);
            if (found.format == nullptr)
            {
                results.errors.add ("this host loads no format for " + options.plugin);
                return false;
            }
            if (!found.description.has_value())
            {
                results.errors.add ("no plug-in found at " + options.plugin);
                return false;
            }
            description = *found.description;
            results.pluginName = description.name;
            results.format = found.format->getName();
            return true;
        }

        std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error)
        {
            // Errors from the format manager come back through `error`; a null result returns that
            // message unchanged.
            auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
            if (instance == nullptr)
                return nullptr;
            // A stereo layout must be accepted before prepareToPlay, because every block is
            // processed as two channels.
            if (!hostedplugins::setStereoLayout (*instance))
            {
                error = "it takes no stereo layout";
                return nullptr;
            }
            instance->prepareToPlay (sampleRate, blockSize);
            // During initial creation, oversamplingParameter is still -1, and learnParameters sets
            // the factor afterwards; replacement instances get the session's factor here.
            if (oversamplingParameter >= 0)
                setOversampling (*instance, configuredOversampling);
            return instance;
        }

        // Sorts the parameters into three groups. A name containing "oversampl" becomes the
        // oversampling control, with the last such match winning. The bypass parameter and
        // non-automatable parameters are left alone. Everything else is automated up to a limit:
        // the default value for level parameters, otherwise 1.0. A gain whose default is 0.5 is
        // therefore moved only within 0..0.5.
        void learnParameters (juce::AudioPluginInstance& instance)
        {
            const auto& parameters = instance.getParameters();
            for (int index = 0; index < parameters.size(); ++index)
            {
                auto* parameter = parameters[index];
                const auto name = parameter->getName (256);
                if (name.containsIgnoreCase ("oversampl"))
                {
                    oversamplingParameter = index;
                    continue;
                }
                if (parameter == instance.getBypassParameter() || !parameter->isAutomatable())
                    continue;
                automated.push_back ({ index, setsALevel (name) ? parameter->getDefaultValue() : 1.0f });
            }
            if (oversamplingParameter < 0)
            {
                results.notApplicable.add ("oversampling changes (no oversampling parameter)");
                if (options.oversampling.isNotEmpty())
                    results.errors.add ("--oversampling " + options.oversampling +
                                        ": the plug-in has no such parameter");
                return;
            }

            // The factors by their texts, as a host's menu shows them.
            auto* parameter = parameters[oversamplingParameter];
            // A continuous parameter reports 0 steps and is treated as two, its ends. Four steps
            // give the values 0, 1/3, 2/3 and 1.
            const auto steps = juce::jmax (2, parameter->getNumSteps());
            for (int step = 0; step < steps; ++step)
            {
                const auto value = (float) step / (float) (steps - 1);
                // Keys are the trimmed, lowercased display texts; if two steps show the same text,
                // the later value replaces the earlier one.
                oversamplingValues[parameter->getText (value, 32).trim().toLowerCase()] = value;
            }
            // Without --oversampling, the session keeps the factor the plug-in starts with, looked
            // up by its current text.
            const auto wanted = options.oversampling.isEmpty() ? parameter->getCurrentValueAsText().toLowerCase()
                                                               : options.oversampling.toLowerCase();
            if (oversamplingValues.count (wanted) == 0)
            {
                results.errors.add ("the oversampling parameter has no value '" + wanted + "'");
                // An unknown factor disables every oversampling action for the session, as well as
                // recording the error.
                oversamplingParameter = -1;
                return;
            }
            configuredOversampling = wanted;
            // The instances already exist by now, so the chosen factor is applied to each of them
            // here.
            for (auto& slot : slots)
                if (slot.owner != nullptr)
                    setOversampling (*slot.owner, configuredOversampling);
        }

        void setOversampling (juce::AudioPluginInstance& instance, const juce::String& factor)
        {
            // `factor` must be a key of oversamplingValues; std::map::at throws for any other
            // text.
            instance.getParameters()[oversamplingParameter]->setValue (oversamplingValues.at (factor));
        }

        // The hosted plug-in carries its own framework and its own operator new; this proves that its
        // allocations still reach the counting hooks, so that a zero from the audio thread means
        // something.
        void checkHeapHooksSeePlugin (juce::AudioPluginInstance& instance)
        {
            // Counts are cleared, exactly one state save runs inside a counted region, and the
            // counts are cleared again so this probe never adds to the audio thread's totals.
            juce::MemoryBlock state;
            heap::resetCounts();
            {
                heap::CountedRegion region;
                instance.getStateInformation (state);
            }
            results.heapHooksSeePlugin = heap::counts().allocations > 0;
            heap::resetCounts();
        }

        // A VST3's presets are .vstpreset files, which a host loads through the plug-in's component;
        // an LV2's are in its bundle, and the framework's host lists them as programs.
        void findPresets()
        {
            // A plug-in with more than one program loads presets as programs, so no files are
            // searched for it and no not-applicable note is added.
            if (slots[0].owner->getNumPrograms() > 1)
                return;
            if (results.format == "VST3")
            {
                juce::Array<juce::File> folders;
                // A given folder replaces the three default roots; each default root is searched
                // under <manufacturer>/<plug-in name>, recursively.
                if (options.presetFolder != juce::File())
                    folders.add (options.presetFolder);
                else
                    for (const auto* root :
                         { "~/.vst3/presets", "/usr/share/vst3/presets", "/usr/local/share/vst3/presets" })
                        folders.add (juce::File (root)
                                         .getChildFile (description.manufacturerName)
                                         .getChildFile (description.name));
                for (const auto& folder : folders)
                    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.vstpreset"))
                    {
                        juce::MemoryBlock content;
                        // Files that cannot be read are skipped; presets are kept in memory so
                        // that loading one later does not touch the disk.
                        if (file.loadFileAsData (content))
                            vst3Presets.push_back (std::move (content));
                    }
            }
            if (vst3Presets.empty())
                results.notApplicable.add ("preset loads (no presets found for this plug-in)");
        }

        // The first reason that applies is recorded, and an empty reason is what lets act run the
        // editors; the X error handler is installed only when editors will actually open.
        void decideOnEditors()
        {
            if (!options.editors)
                results.editorsSkippedBecause = "--no-editors";
            else if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty() ||
                     juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                results.editorsSkippedBecause = "no display";
            else if (!slots[0].owner->hasEditor())
                results.editorsSkippedBecause = "the plug-in has no editor";
            else
                installXErrorHandler();
        }

        // ---------------------------------------------------------------- audio thread
        double audioSeconds() const noexcept { return (double) completedCycles.load() * periodSeconds; }

        // Runs the whole programme, one cycle per block. Each cycle waits for its wake time,
        // generates input, runs every live instance in slot order, and records timings and output
        // faults. SCHED_FIFO priority 70 is attempted and its success recorded, since it usually
        // needs privileges; denormals are flushed for the whole thread.
        void audioThread()
        {
            sched_param priority{};
            priority.sched_priority = 70;
            results.realtimePriority = pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;
            const juce::ScopedNoDenormals noDenormals;

            // Each instance's fair part of one period: with 4 instances, a block taking more than
            // 0.25 of the period counts as over its share.
            const auto instanceShare = 1.0 / (double) slots.size();
            auto wake = nanosecondsNow();
            // stopRequested, set when a replacement instance cannot be created, ends the run
            // early.
            for (std::int64_t position = 0; position < totalSamples && !stopRequested; position += blockSize)
            {
                if (!options.fast)
                {
                    // An absolute deadline: interruptions by signals are retried, and the sleep
                    // ends at the same moment however late it began.
                    const timespec until{ (time_t) (wake / 1000000000), (long) (wake % 1000000000) };
                    while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
                    {
                    }
                }
                const auto start = nanosecondsNow();
                input.fill (programme);
                // `chain` starts as the programme and, in series mode, carries each instance's
                // output on to the next instance.
                chain.makeCopyOf (programme, true);

                for (size_t index = 0; index < slots.size(); ++index)
                {
                    auto& slot = slots[index];
                    // Acquire pairs with the release stores in replaceInstance, so an instance
                    // published there is fully constructed when it is seen here.
                    auto* instance = slot.live.load (std::memory_order_acquire);
                    if (instance == nullptr)
                        continue;
                    // Series mode feeds each instance the previous live instance's output;
                    // parallel mode feeds every instance the same programme. Skipped slots simply
                    // drop out of the chain.
                    const auto& source = options.series ? chain : programme;
                    for (int channel = 0; channel < channels; ++channel)
                        slot.buffer.copyFrom (channel, 0, source, channel, 0, blockSize);
                    midi.clear();

                    // Marks where this slot's non-finite input ends, for checkOutput to excuse
                    // non-finite output up to a block after it.
                    if (!isFinite (slot.buffer))
                        slot.nonFiniteInputUntil = position + blockSize;

                    audioThreadSlot = (int) index;
                    const auto before = nanosecondsNow();
                    {
                        // Heap calls made inside the plug-in on this thread are counted only
                        // within this region.
                        heap::CountedRegion region;
                        if (slot.bypassed.load (std::memory_order_relaxed))
                            instance->processBlockBypassed (slot.buffer, midi);
                        else
                            instance->processBlock (slot.buffer, midi);
                    }
                    // Time inside the plug-in as a fraction of the period: 2.5 ms in a 10 ms
                    // period gives 0.25.
                    const auto share = (double) (nanosecondsNow() - before) / (double) periodNanoseconds;
                    audioThreadSlot = -1;

                    results.instanceBlocks.add (share);
                    if (share > instanceShare)
                        ++results.instanceBlocksOverShare;
                    checkOutput (slot, (int) index, position);
                    if (options.series)
                        for (int channel = 0; channel < channels; ++channel)
                            chain.copyFrom (channel, 0, slot.buffer, channel, 0, blockSize);
                }

                const auto end = nanosecondsNow();
                // The whole cycle's share, including input generation and copying, measured from
                // after the wait.
                results.cycleBlocks.add ((double) (end - start) / (double) periodNanoseconds);
                // Late: done after the next period began (real time), or slower than the period.
                const auto deadline = (options.fast ? start : wake) + periodNanoseconds;
                if (end > deadline)
                    ++results.lateCycles;
                // The schedule advances by exactly one period. When the thread has fallen behind,
                // it restarts from the end of this cycle instead of running cycles back to back to
                // catch up: a wake time of 100 ms, a 10 ms period and an end at 125 ms make the
                // next wake 125 ms, not 110.
                wake += periodNanoseconds;
                if (!options.fast && wake < end)
                    wake = end; // a device that lost its place starts again from now
                // Counted only after the whole cycle is done; the message thread's clock, the
                // watchdog and waitForAudioCycles all read this counter.
                completedCycles.fetch_add (1, std::memory_order_release);
            }
            // Ends the message loop, and keeps the watchdog from counting the stopped counter as a
            // hang.
            audioFinished = true;
        }

        // Returns at the first NaN or infinity, in channel order.
        static bool isFinite (const juce::AudioBuffer<float>& buffer) noexcept
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (!std::isfinite (buffer.getSample (channel, i)))
                        return false;
            return true;
        }

        // Non-finite output is a fault unless the input had some too, up to a block before
        // (the latency): a plug-in that passes its input through untouched, as a bypassed one
        // must, passes the host's NaN on with it. One that outlasts the input's is a fault.
        void checkOutput (const Slot& slot, int index, std::int64_t position) noexcept
        {
            // The peak counts only finite samples, so a NaN never hides a loud sample, or the
            // reverse.
            const auto& buffer = slot.buffer;
            auto finite = true;
            auto peak = 0.0f;
            for (int channel = 0; channel < channels; ++channel)
            {
                const auto* samples = buffer.getReadPointer (channel);
                for (int i = 0; i < blockSize; ++i)
                {
                    if (!std::isfinite (samples[i]))
                        finite = false;
                    else
                        peak = std::max (peak, std::abs (samples[i]));
                }
            }
            results.loudestPeak = std::max (results.loudestPeak, peak);
            // With NaN input in the block at 1024 and 512-sample blocks, nonFiniteInputUntil is
            // 1536, so non-finite output at positions 1024 and 1536 is counted as passed on, while
            // non-finite output at 2048 is a fault.
            if (!finite && slot.nonFiniteInputUntil >= 0 && position < slot.nonFiniteInputUntil + blockSize)
                ++results.nonFiniteBlocksPassedOn;
            else if (!finite && results.nonFiniteBlocks++ == 0)
                firstNonFinite = { index, position };
            // outputBound comes from the header; as with non-finite output, only the first loud
            // block's place is kept.
            if (peak > outputBound && results.loudBlocks++ == 0)
                firstLoud = { index, position };
        }

        // ---------------------------------------------------------------- watchdog
        void watchdogThread()
        {
            auto lastCycles = completedCycles.load();
            auto lastBeat = messageBeat.load();
            auto audioStill = nanosecondsNow(), messageStill = audioStill;
            while (!sessionOver)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (200));
                const auto now = nanosecondsNow();
                // Once the audio thread has finished, its progress mark keeps being refreshed, so
                // finishing is never read as a hang.
                if (completedCycles.load() != lastCycles || audioFinished)
                {
                    lastCycles = completedCycles.load();
                    audioStill = now;
                }
                if (messageBeat.load() != lastBeat)
                {
                    lastBeat = messageBeat.load();
                    messageStill = now;
                }
                const auto audioHung = now - audioStill > 10 * (std::int64_t) 1000000000;
                const auto messageHung = now - messageStill > 60 * (std::int64_t) 1000000000;
                if (audioHung || messageHung)
                {
                    writeText (audioHung ? "\nsombrix2-soak: HANG: the audio thread made no progress for 10 s\n"
                                         : "\nsombrix2-soak: HANG: the message thread made no progress for 60 s\n");
                    writeWhereThreadsWere();
                    writeText ("SUMMARY FAIL hang\n");
                    std::_Exit (3);
                }
            }
        }

        // ---------------------------------------------------------------- message thread
        double exponential (double mean) { return -mean * std::log (1.0 - random.nextDouble()); }

        // When an action next falls due, and its mean interval, both in audio seconds.
        struct Due
        {
            double at = 0.0, mean = 1.0;
        };

        // First due times are drawn from time zero with each action's own mean; the lanes pick
        // their first parameters.
        void scheduleFirstActions()
        {
            for (auto* due : { &gestureDue,
                               &saveDue,
                               &restoreDue,
                               &presetDue,
                               &editorOpenDue,
                               &editorResizeDue,
                               &oversamplingDue,
                               &bypassDue,
                               &replaceDue })
                due->at = exponential (due->mean);
            for (auto& lane : lanes)
                retarget (lane, 0.0);
        }

        // Reschedules from `now`, not from the missed due time, so an action fires at most once
        // per pass however late the loop is.
        bool isDue (Due& due, double now)
        {
            if (now < due.at)
                return false;
            due.at = now + exponential (due.mean);
            return true;
        }

        int randomSlot() { return random.nextInt ((int) slots.size()); }

        // Reads through `owner`, the message thread's handle, never through the audio thread's
        // `live` pointer.
        juce::AudioProcessorParameter* parameterOf (int slot, int index)
        {
            return slots[(size_t) slot].owner->getParameters()[index];
        }

        // Each pass dispatches every pending JUCE message, takes the memory baseline once it is
        // due, runs the due actions, and marks a beat for the watchdog. The 1 ms sleep keeps the
        // loop from spinning; it ends when the audio thread does.
        void messageLoop()
        {
            while (!audioFinished)
            {
                while (juce::dispatchNextMessageOnSystemQueue (true))
                {
                }
                const auto now = audioSeconds();
                // An open editor holds its pictures and window; the baseline is taken with none
                // open, as the end is, so that the two compare like with like.
                if (!baselineTaken && now >= baselineSecond && !anyEditorOpen())
                {
                    results.rssBaseline = { now, residentBytes() };
                    baselineTaken = true;
                }
                act (now);
                ++messageBeat;
                juce::Thread::sleep (1);
            }
        }

        // Runs in a fixed order each pass. Editors run only when no skip reason was recorded, and
        // oversampling changes only when a parameter was found.
        void act (double now)
        {
            runAutomation (now);
            runGestures (now);
            if (isDue (saveDue, now))
                saveState();
            if (isDue (restoreDue, now))
                restoreState();
            if (isDue (presetDue, now))
                loadPreset();
            if (results.editorsSkippedBecause.isEmpty())
                runEditors (now);
            if (oversamplingParameter >= 0 && isDue (oversamplingDue, now))
                changeOversampling();
            if (isDue (bypassDue, now))
            {
                const ActivityScope activity ("toggling the host's bypass");
                auto& slot = slots[(size_t) randomSlot()];
                // The audio thread reads this flag on its next block and calls
                // processBlockBypassed while it is set.
                slot.bypassed = !slot.bypassed.load();
                ++results.actions["host bypass toggles"];
            }
            if (isDue (replaceDue, now))
                replaceInstance (randomSlot());
        }

        // Automation lanes walk through every automatable parameter in turn, each on a random
        // instance, writing a value every block as a host's automation playback does: ramps, LFOs
        // and steps.
        void retarget (Lane& lane, double now)
        {
            // Parameters are taken round robin over the automated list. The lane holds for 0.5–2.5
            // s at 0.2–4.2 cycles per second with a random starting phase.
            lane.slot = randomSlot();
            lane.parameter = automated[(size_t) (nextAutomated++ % automated.size())].first;
            lane.retargetAt = now + 0.5 + 2.0 * random.nextDouble();
            lane.rate = 0.2 + 4.0 * random.nextDouble();
            lane.phase = random.nextDouble();
        }

        // A linear search of the automated list; any index not in it gets a limit of 1.0.
        float limitOf (int parameter) const
        {
            for (const auto& entry : automated)
                if (entry.first == parameter)
                    return entry.second;
            return 1.0f;
        }

        // Each lane writes at most once per period of audio time. The shape depends on the
        // parameter index mod 3: 0 is a rising ramp, 1 a sine, 2 a square. With phase 0.25, rate 1
        // and now 0.5, the cycle position is 0.75, and a sine lane writes 0.5 + 0.5·sin(1.5π) = 0,
        // times the limit. Lanes write values without begin or end gesture calls.
        void runAutomation (double now)
        {
            const ActivityScope activity ("writing automation");
            for (auto& lane : lanes)
            {
                if (now >= lane.retargetAt)
                    retarget (lane, now);
                if (now - lane.lastWrite < periodSeconds)
                    continue;
                lane.lastWrite = now;
                const auto cycle = std::fmod (lane.phase + now * lane.rate, 1.0);
                const auto shape = lane.parameter % 3;
                const auto value = shape == 0
                                       ? cycle
                                       : (shape == 1 ? 0.5 + 0.5 * std::sin (cycle * juce::MathConstants<double>::twoPi)
                                                     : (cycle < 0.5 ? 0.0 : 1.0));
                parameterOf (lane.slot, lane.parameter)->setValue ((float) value * limitOf (lane.parameter));
                ++results.actions["parameter values (automation)"];
            }
        }

        // A person turning a knob: a gesture over a fraction of a second to a couple of seconds, a
        // new value thirty times a second.
        void runGestures (double now)
        {
            const ActivityScope activity ("turning a knob");
            // isDue is checked only when a gesture slot is free, so a due time that passes while
            // four gestures run stays due and fires as soon as one ends.
            if (gestures.size() < (size_t) maximumGestures && isDue (gestureDue, now))
            {
                Gesture gesture;
                gesture.slot = randomSlot();
                gesture.parameter = automated[(size_t) random.nextInt ((int) automated.size())].first;
                auto* parameter = parameterOf (gesture.slot, gesture.parameter);
                gesture.from = parameter->getValue();
                // The gesture moves from wherever the parameter is now to a random target within
                // its limit, over 0.2–2.0 audio seconds.
                gesture.to = random.nextFloat() * limitOf (gesture.parameter);
                gesture.start = now;
                gesture.length = 0.2 + 1.8 * random.nextDouble();
                parameter->beginChangeGesture();
                gestures.push_back (gesture);
                ++results.actions["parameter gestures"];
            }
            for (auto it = gestures.begin(); it != gestures.end();)
            {
                // Writes at most 30 per audio second per gesture; each write interpolates linearly
                // and the last one lands exactly on the target.
                if (now - it->lastWrite < 1.0 / 30.0)
                {
                    ++it;
                    continue;
                }
                it->lastWrite = now;
                auto* parameter = parameterOf (it->slot, it->parameter);
                const auto progress = juce::jmin (1.0, (now - it->start) / it->length);
                parameter->setValue (it->from + (float) progress * (it->to - it->from));
                ++results.actions["parameter moves (human, in gestures)"];
                if (progress >= 1.0)
                {
                    // The gesture closes on the same write that reaches progress 1, matching the
                    // beginChangeGesture call that opened it.
                    parameter->endChangeGesture();
                    it = gestures.erase (it);
                }
                else
                    ++it;
            }
        }

        // Closes every open gesture on one slot, so each begin gets its end before the instance is
        // destroyed or checked.
        void endGesturesOn (int slot)
        {
            for (auto it = gestures.begin(); it != gestures.end();)
            {
                if (it->slot == slot)
                {
                    parameterOf (slot, it->parameter)->endChangeGesture();
                    it = gestures.erase (it);
                }
                else
                    ++it;
            }
        }

        void saveState()
        {
            const ActivityScope activity ("saving a state");
            const auto slot = randomSlot();
            juce::MemoryBlock state;
            slots[(size_t) slot].owner->getStateInformation (state);
            // The pool holds at most 16 states: a full pool drops a random one and the new state
            // is appended, together with the slot it came from.
            if ((int) savedStates.size() == statePoolSize)
                savedStates.erase (savedStates.begin() + random.nextInt (statePoolSize));
            savedStates.push_back ({ slot, std::move (state) });
            ++results.actions["state saves"];
        }

        void restoreState()
        {
            if (savedStates.empty())
                return;
            const ActivityScope activity ("restoring a state");
            // `from` is a slot index, so after a replacement a "same instance" restore goes into
            // the new instance in that slot.
            const auto& [from, state] = savedStates[(size_t) random.nextInt ((int) savedStates.size())];
            // Mostly where it came from, as a host's undo or project reload does; otherwise into
            // another instance, as a copied and pasted insert.
            const auto into = random.nextFloat() < 0.5f ? from : randomSlot();
            auto& instance = *slots[(size_t) into].owner;
            instance.setStateInformation (state.getData(), (int) state.getSize());
            keepConfiguredOversampling (instance);
            ++results.actions[into == from ? "state restores, same instance" : "state restores, across instances"];
        }

        // States and presets carry a factor of their own; the session's factor is put back at once,
        // as a user running the session at one factor does, so that the run measures that factor.
        void keepConfiguredOversampling (juce::AudioPluginInstance& instance)
        {
            // Only an explicitly given factor is enforced; without --oversampling, the factor
            // carried by a state or preset stays.
            if (oversamplingParameter >= 0 && options.oversampling.isNotEmpty())
                setOversampling (instance, configuredOversampling);
        }

        // Programs are used when the plug-in has more than one. Otherwise a stored .vstpreset is
        // handed to a VST3 client, and `loaded` stays false for a plug-in that is not one or
        // refuses the preset. When neither programs nor files exist, nothing happens and nothing
        // is counted.
        void loadPreset()
        {
            auto& instance = *slots[(size_t) randomSlot()].owner;
            const ActivityScope activity ("loading a preset");
            if (instance.getNumPrograms() > 1)
                instance.setCurrentProgram (random.nextInt (instance.getNumPrograms()));
            else if (!vst3Presets.empty())
            {
                struct : juce::ExtensionsVisitor
                {
                    void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (*content); }
                    const juce::MemoryBlock* content = nullptr;
                    bool loaded = false;
                } visitor;
                visitor.content = &vst3Presets[(size_t) random.nextInt ((int) vst3Presets.size())];
                instance.getExtensions (visitor);
                // A refused preset is counted on its own, and the oversampling factor is left as
                // it is.
                if (!visitor.loaded)
                {
                    ++results.actions["preset loads refused"];
                    return;
                }
            }
            else
                return;
            keepConfiguredOversampling (instance);
            ++results.actions["preset loads"];
        }

        // Expired windows close first, and the ones still open are counted. A new editor opens
        // only below the cap, and on a slot that has none; when the chosen slot already has one,
        // the due turn passes without action. Windows stay open for 1–6 s, and a plug-in that
        // returns no editor is counted as refused.
        void runEditors (double now)
        {
            const ActivityScope activity ("opening, resizing or closing an editor");
            int open = 0;
            for (size_t index = 0; index < slots.size(); ++index)
            {
                auto& slot = slots[index];
                if (slot.editor == nullptr)
                    continue;
                if (now >= slot.editor->closeAt)
                {
                    slot.editor.reset();
                    ++results.actions["editors closed"];
                }
                else
                    ++open;
            }
            if (open < maximumOpenEditors && isDue (editorOpenDue, now))
            {
                const auto index = randomSlot();
                auto& slot = slots[(size_t) index];
                if (slot.editor == nullptr)
                {
                    if (auto* editor = slot.owner->createEditorIfNeeded())
                    {
                        slot.editor = std::make_unique<EditorWindow> (editor, "instance " + juce::String (index + 1));
                        slot.editor->openedAt = now;
                        slot.editor->closeAt = now + 1.0 + 5.0 * random.nextDouble();
                        ++results.actions["editors opened"];
                    }
                    else
                        ++results.actions["editors refused"];
                }
            }
            // Only the first open window is resized, to 0.6–1.4 times its original size: 800×600
            // at 0.75 becomes 600×450.
            if (open > 0 && isDue (editorResizeDue, now))
            {
                for (auto& slot : slots)
                    if (slot.editor != nullptr)
                    {
                        auto* editor = slot.editor->getContentComponent();
                        const auto scale = 0.6 + 0.8 * random.nextDouble();
                        editor->setSize (juce::roundToInt (slot.editor->originalSize.x * scale),
                                         juce::roundToInt (slot.editor->originalSize.y * scale));
                        ++results.actions["editors resized"];
                        break;
                    }
            }
        }

        // Away from the session's factor and back: each change picks an instance and either puts it
        // back or moves it to another factor.
        void changeOversampling()
        {
            const ActivityScope activity ("changing the oversampling factor");
            // With the factors 1x, 2x and 4x and a session at 2x, an instance at 2x moves to 1x or
            // 4x and one at 4x goes back to 2x; with only one factor, nothing changes.
            auto& instance = *slots[(size_t) randomSlot()].owner;
            auto* parameter = instance.getParameters()[oversamplingParameter];
            const auto current = parameter->getCurrentValueAsText().trim().toLowerCase();
            auto factor = configuredOversampling;
            if (current == configuredOversampling)
            {
                juce::StringArray others;
                for (const auto& entry : oversamplingValues)
                    if (entry.first != configuredOversampling)
                        others.add (entry.first);
                if (!others.isEmpty())
                    factor = others[random.nextInt (others.size())];
            }
            setOversampling (instance, factor);
            ++results.actions["oversampling changes"];
        }

        // Sleeps until the audio thread completes `cycles` more blocks, or returns as soon as it
        // has finished, so a wait near the end cannot last forever.
        void waitForAudioCycles (std::uint64_t cycles)
        {
            const auto target = completedCycles.load() + cycles;
            while (!audioFinished && completedCycles.load() < target)
                juce::Thread::sleep (1);
        }

        // The order matters. Gestures are ended and the editor closed while the instance still
        // exists. Then `live` is cleared and two cycles pass before the instance is released and
        // destroyed, so the audio thread is no longer inside it. If no replacement can be created,
        // the slot stays empty and the audio thread is asked to stop.
        void replaceInstance (int index)
        {
            const ActivityScope activity ("removing an instance and inserting a new one");
            auto& slot = slots[(size_t) index];
            endGesturesOn (index);
            if (slot.editor != nullptr)
            {
                slot.editor.reset();
                ++results.actions["editors closed"];
            }
            slot.live.store (nullptr, std::memory_order_release);
            waitForAudioCycles (2); // the cycle that may still hold it, and one more
            slot.owner->releaseResources();
            slot.owner.reset();
            ++results.actions["instances removed"];

            juce::String error;
            slot.owner = createInstance (error);
            if (slot.owner == nullptr)
            {
                results.errors.add ("cannot insert a new instance: " + error);
                stopRequested = true;
                return;
            }
            // A new instance starts unbypassed whatever the old one's flag was, and the release
            // store makes it fully visible before the audio thread can read it.
            slot.bypassed = false;
            slot.live.store (slot.owner.get(), std::memory_order_release);
            ++results.actions["instances inserted"];
        }

        // ---------------------------------------------------------------- the end
        juce::String whereIs (std::pair<int, std::int64_t> place) const
        {
            return "instance " + juce::String (place.first + 1) + " at " +
                   juce::String ((double) place.second / sampleRate, 3) + " s";
        }

        bool anyEditorOpen() const
        {
            return std::any_of (slots.begin(), slots.end(), [] (const auto& slot) { return slot.editor != nullptr; });
        }

        // After the windows are destroyed, pending messages are dispatched so that work posted
        // while closing them is handled before the caller measures or moves on.
        void closeEditors()
        {
            for (auto& slot : slots)
                slot.editor.reset();
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }
        }

        // Runs after the audio thread has joined, so nothing processes blocks during it. Each
        // remaining instance saves its state, restores it, and saves again, and the two saves must
        // match byte for byte. Afterwards the audio thread's heap counts and the first problem
        // places are copied out, and every instance is released and destroyed.
        void finish()
        {
            const ActivityScope activity ("checking that each state round-trips");
            for (size_t index = 0; index < slots.size(); ++index)
                endGesturesOn ((int) index);
            closeEditors();

            for (size_t index = 0; index < slots.size(); ++index)
            {
                if (slots[index].owner == nullptr)
                    continue;
                auto& instance = *slots[index].owner;
                juce::MemoryBlock saved, again;
                instance.getStateInformation (saved);
                instance.setStateInformation (saved.getData(), (int) saved.getSize());
                instance.getStateInformation (again);
                ++results.roundTripsChecked;
                if (saved != again)
                {
                    size_t firstDifference = 0;
                    // Searches only the shorter length: 100 and 98 bytes that agree on the first
                    // 98 report a first difference at byte 98.
                    while (firstDifference < std::min (saved.getSize(), again.getSize()) &&
                           saved[firstDifference] == again[firstDifference])
                        ++firstDifference;
                    results.roundTripFailures.add (
                        "instance " + juce::String (index + 1) + ": " + juce::String (saved.getSize()) +
                        " bytes saved, " + juce::String (again.getSize()) +
                        " after restoring them, first difference at byte " + juce::String (firstDifference));
                }
            }

            const auto heapCalls = heap::counts();
            results.audioThreadAllocations = heapCalls.allocations;
            results.audioThreadFrees = heapCalls.frees;
            results.audioThreadTlsSetUps = heapCalls.threadLocalSetUps;
            results.audioThreadHostCalls = heapCalls.byHost;
            if (heapCalls.allocations + heapCalls.frees > 0)
            {
                std::cout << "heap calls on the audio thread inside the plug-in, the first few:" << std::endl;
                // Only heap calls counted on the audio thread reach these totals; the probe in
                // checkHeapHooksSeePlugin cleared its own counts.
                heap::printRecordedStacks (std::cout);
            }
            results.cycles = completedCycles.load();
            results.xErrors = xErrors.load();
            results.nanBurstAtSecond = (double) input.nanBurstStart() / sampleRate;
            if (results.nonFiniteBlocks > 0)
                results.firstNonFinite = whereIs (firstNonFinite);
            if (results.loudBlocks > 0)
                results.firstLoud = whereIs (firstLoud);

            for (auto& slot : slots)
            {
                slot.live = nullptr;
                if (slot.owner != nullptr)
                    slot.owner->releaseResources();
                slot.owner.reset();
            }
        }

        // The options and results are references, so both must outlive the session; run in this
        // file keeps them alive for its whole duration.
        const Options& options;
        Results& results;
        const std::int64_t totalSamples;
        SoakInput input;
        juce::Random random;
        juce::AudioPluginFormatManager formats;
        juce::PluginDescription description;
        // Sized once in the constructor and never resized, so slots, with their atomics and
        // buffers, never move while the threads use them.
        std::vector<Slot> slots;

        // Used only by the audio thread.
        juce::AudioBuffer<float> programme{ channels, blockSize }, chain{ channels, blockSize };
        juce::MidiBuffer midi;
        // Shared between threads: completed cycles drive the message thread's clock and the
        // watchdog, and the beat shows the message loop is alive.
        std::atomic<std::uint64_t> completedCycles{ 0 }, messageBeat{ 0 };
        std::atomic<bool> audioFinished{ false }, stopRequested{ false }, sessionOver{ false };
        // Written by the audio thread and read in finish, after the join.
        std::pair<int, std::int64_t> firstNonFinite, firstLoud;

        std::vector<std::pair<int, float>> automated; // parameter index, highest value written
        size_t nextAutomated = 0;
        int oversamplingParameter = -1;
        std::map<juce::String, float> oversamplingValues; // by the texts a host shows
        juce::String configuredOversampling;
        std::vector<juce::MemoryBlock> vst3Presets;
        std::vector<std::pair<int, juce::MemoryBlock>> savedStates;
        std::vector<Gesture> gestures;
        std::array<Lane, automationLanes> lanes;

        // Mean intervals in audio seconds: a gesture about every 0.4 s, an instance replacement
        // about every 15 s.
        Due gestureDue{ 0.0, 0.4 }, saveDue{ 0.0, 1.0 }, restoreDue{ 0.0, 1.5 }, presetDue{ 0.0, 2.0 },
            editorOpenDue{ 0.0, 4.0 }, editorResizeDue{ 0.0, 0.7 }, oversamplingDue{ 0.0, 3.0 }, bypassDue{ 0.0, 2.0 },
            replaceDue{ 0.0, 15.0 };
        // The baseline is taken at the first message-loop pass at or after this audio time with no
        // editor open.
        double baselineSecond = memoryWarmUpSeconds;
        bool baselineTaken = false;
    };
} // namespace

// Results are returned however the session ended; an early failure leaves only its errors and
// whatever was filled before it.
Results run (const Options& options)
{
    Results results;
    Session session (options, results);
    session.run();
    return results;
}
} // namespace soak
