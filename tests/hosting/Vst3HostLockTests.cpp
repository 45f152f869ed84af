// A VST3 host of our own, on the SDK's interfaces alone, that loads a preset as Ardour 7.3 does:
// it holds a lock of its own, one that does not re-enter, around the component's setState and
// the controller's setComponentState, and its restartComponent takes that lock too. A plug-in
// that calls restartComponent from inside setComponentState freezes such a host; here the call is
// recorded instead of waiting for ever.
#include "HostingSupport.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;

// TUID is a 16-byte char array that decays to a pointer here, so the ids are compared byte by
// byte; comparing with == would compare addresses.
bool sameIid (const TUID a, const TUID b)
{
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

// The host's objects live on the test's stack: counting references would change nothing.
#define SOMBRIX2_STACK_REFERENCES                                                                                      \
    uint32 PLUGIN_API addRef() override                                                                                \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    uint32 PLUGIN_API release() override                                                                               \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

// The host context given to both the component's and the controller's initialize. It answers only
// as IHostApplication or FUnknown and creates no objects for the plug-in, so the plug-in gets no
// host-made messages or attribute lists.
class HostApplication final : public Vst::IHostApplication
{
public:
    // On refusal the out pointer is cleared too, so a caller that ignores the result does not read
    // a stale value.
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (sameIid (iid, Vst::IHostApplication_iid) || sameIid (iid, FUnknown_iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    SOMBRIX2_STACK_REFERENCES

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        // The 18 UTF-16 units are copied and the terminator goes at index 18, well inside
        // String128's 128 units.
        const std::u16string hostName (u"Sombrix2 lock test");
        std::copy (hostName.begin(), hostName.end(), name);
        name[hostName.size()] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        // Plug-ins that ask the host for objects get kNotImplemented and a null pointer.
        return kNotImplemented;
    }
};

// A stream over a preset's component chunk, read from the start.
class ChunkStream final : public IBStream
{
public:
    // The stream keeps a reference, not a copy, so the block must outlive it; the test's chunk
    // lives for the whole test.
    explicit ChunkStream (const juce::MemoryBlock& chunkToRead)
        : chunk (chunkToRead)
    {
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (sameIid (iid, IBStream_iid) || sameIid (iid, FUnknown_iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    SOMBRIX2_STACK_REFERENCES

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads are clamped to the bytes left. For example, a 100-byte chunk at position 90 asked
        // for 64 bytes gives 10, and later reads give 0 bytes, still with kResultOk.
        const auto count = (int32) std::min<int64> (numBytes, (int64) chunk.getSize() - position);
        std::memcpy (buffer, chunk.begin() + position, (size_t) count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultOk;
    }
    // The stream is read-only; the plug-in only reads state from it.
    tresult PLUGIN_API write (void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        // kIBSeekSet counts from 0 and kIBSeekCur from the current position; any other mode counts
        // from the end.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) chunk.getSize();
        // The new position is clamped to the chunk. Seeking 8 past the end of a 100-byte chunk
        // lands at 100, and seeking -20 from position 10 lands at 0.
        position = juce::jlimit ((int64) 0, (int64) chunk.getSize(), base + offset);
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* result) override
    {
        *result = position;
        return kResultOk;
    }

private:
    // The stream borrows the preset's bytes.
    const juce::MemoryBlock& chunk;
    // This is the next byte to read; it starts at 0, so a new stream always reads from the start.
    int64 position = 0;
};

// Ardour 7.3's preset loading, as far as the plug-in can tell: a plain mutex held around loading
// the state, taken again by restartComponent.
class LockingComponentHandler final : public Vst::IComponentHandler
{
public:
    // There is one record for each restartComponent call, kept for the test to inspect after
    // loading.
    struct Restart
    {
        // These are the restart flags exactly as the plug-in passed them.
        int32 flags;
        // This is the calling thread, so the test can tell restarts on the loading thread from
        // those on the plug-in's own thread.
        std::thread::id thread;
        // This is true when the call came from the thread inside loadUnderLock, while the host
        // lock was held.
        bool reentered;
        Vst::ParamValue watchedValue; // the controller's value of the watched parameter then
    };

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (sameIid (iid, Vst::IComponentHandler_iid) || sameIid (iid, FUnknown_iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    SOMBRIX2_STACK_REFERENCES

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    // Edits are accepted and ignored; only restarts matter to this test.
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    // A call from the loading thread is recorded as reentered instead of locking the non-recursive
    // mutex. A call from any other thread blocks until loading has finished, so what it records
    // shows the state after setComponentState returned.
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // Taking the lock on the thread that holds it would wait for ever.
        const auto reentered = lockHolder.load() == std::this_thread::get_id();
        // With defer_lock, the mutex is taken only in the non-reentrant case, and it is released
        // on return either way.
        std::unique_lock<std::mutex> hostLock (lock, std::defer_lock);
        if (!reentered)
            hostLock.lock();

        // Restarts are guarded by their own mutex, so waitForRestart can watch them without
        // touching the host lock.
        const std::lock_guard<std::mutex> recording (restartsLock);
        // The controller's current value of the watched parameter is read at the moment of the
        // call. This dereferences controller, which therefore must be set before the handler is
        // installed.
        restarts.push_back ({ flags, std::this_thread::get_id(), reentered, controller->getParamNormalized (watched) });
        // This wakes any waitForRestart so it can re-check the records.
        restartArrived.notify_all();
        return kResultOk;
    }

    // The holder id is set only after the lock is taken and cleared before the guard releases it.
    // Because of that order, restartComponent on another thread never sees its own id while
    // loading runs.
    template <typename Loading> void loadUnderLock (Loading&& load)
    {
        const std::lock_guard<std::mutex> hostLock (lock);
        lockHolder = std::this_thread::get_id();
        load();
        lockHolder = std::thread::id();
    }

    // Waits, up to a bound that only keeps a broken plug-in from hanging the test, for a restart
    // with these flags.
    bool waitForRestart (int32 flags)
    {
        // The predicate also counts restarts recorded before this call. A restart that came before
        // the wait started still returns true at once.
        std::unique_lock<std::mutex> recording (restartsLock);
        return restartArrived.wait_for (recording,
                                        std::chrono::seconds (20),
                                        [&]
                                        {
                                            // A record matches when it shares any flag bit with
                                            // the request, not only when all bits are present.
                                            for (const auto& restart : restarts)
                                                if ((restart.flags & flags) != 0)
                                                    return true;
                                            return false;
                                        });
    }

    // A copy is returned under the lock, so the test can iterate it while late restarts are still
    // being recorded.
    std::vector<Restart> recorded()
    {
        const std::lock_guard<std::mutex> recording (restartsLock);
        return restarts;
    }

    // restartComponent reads through this pointer, so it must be set before setComponentHandler
    // hands the handler out.
    Vst::IEditController* controller = nullptr;
    // This is the id whose normalized value each restart records; it is 0 until the test sets it.
    Vst::ParamID watched = 0;

private:
    // This is the host's non-recursive lock around state loading.
    std::mutex lock;
    // The default id means no thread is loading. The field is atomic because restartComponent
    // reads it from other threads.
    std::atomic<std::thread::id> lockHolder{};
    // This guards restarts and is the mutex restartArrived waits with.
    std::mutex restartsLock;
    std::condition_variable restartArrived;
    std::vector<Restart> restarts;
};

// The plug-in's module, factory, component and controller, connected as a host connects them.
class LoadedVst3
{
public:
    // The Linux binary is found inside the bundle as Contents/x86_64-linux/<bundle name>.so, so a
    // bundle named Foo.vst3 gives Foo.so. Each failed step returns early and leaves the later
    // pointers null, which the test detects through controller and connected().
    explicit LoadedVst3 (Vst::IHostApplication& host)
    {
        const auto binary = juce::File (SOMBRIX2_VST3_PATH)
                                .getChildFile ("Contents/x86_64-linux")
                                .getChildFile (juce::File (SOMBRIX2_VST3_PATH).getFileNameWithoutExtension() + ".so");
        if (!module.open (binary.getFullPathName()))
            return;
        using ModuleEntry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*) ();
        // Both exported entry points must be present and ModuleEntry must succeed before the
        // factory is asked for.
        auto* entry = reinterpret_cast<ModuleEntry> (module.getFunction ("ModuleEntry"));
        auto* getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || !entry (module.getNativeHandle()))
            return;
        // This records that ModuleEntry succeeded, so the destructor calls ModuleExit only then.
        entered = true;
        factory = getFactory();

        // Every class of the audio-effect category is instantiated as an IComponent into the same
        // pointer.
        for (int32 index = 0; factory != nullptr && index < factory->countClasses(); ++index)
        {
            PClassInfo info{};
            if (factory->getClassInfo (index, &info) == kResultOk &&
                std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
        }
        TUID controllerClass{};
        // The chain stops at its first failure: initialize the component, ask it for its
        // controller's class, create that controller, then initialize it with the same host.
        if (component == nullptr || component->initialize (&host) != kResultOk ||
            component->getControllerClassId (controllerClass) != kResultOk ||
            factory->createInstance (
                controllerClass, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)) != kResultOk ||
            controller->initialize (&host) != kResultOk)
            return;

        // queryInterface adds a reference to each connection point, and the destructor releases
        // it.
        component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentConnection));
        controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerConnection));
        // The connection is made in both directions, and only when both sides offer
        // IConnectionPoint, so component and controller can message each other.
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
    }

    // Teardown runs in reverse order of setup. ModuleExit comes last, after every object from the
    // module has been released.
    ~LoadedVst3()
    {
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        for (FUnknown* connection : { (FUnknown*) componentConnection, (FUnknown*) controllerConnection })
            if (connection != nullptr)
                connection->release();
        if (controller != nullptr)
        {
            // The controller drops its handler before it terminates, so it holds no pointer to the
            // test's handler afterwards.
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (entered)
            reinterpret_cast<bool (*)()> (module.getFunction ("ModuleExit"))();
    }

    bool connected() const { return componentConnection != nullptr && controllerConnection != nullptr; }

    // The parameter whose title the controller gives as this.
    Vst::ParamID parameterTitled (const juce::String& title) const
    {
        // The loop compares each parameter's UTF-16 title, converted to a juce::String, with the
        // requested one.
        for (int32 index = 0; index < controller->getParameterCount(); ++index)
        {
            Vst::ParameterInfo info{};
            if (controller->getParameterInfo (index, info) == kResultOk &&
                juce::String (juce::CharPointer_UTF16 (
                    reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == title)
                return info.id;
        }
        // ADD_FAILURE marks the test failed without stopping it, so the caller continues with id
        // 0.
        ADD_FAILURE() << "no parameter titled " << title;
        return 0;
    }

    // The library stays open for the object's lifetime, because every interface pointer below
    // points into its code.
    juce::DynamicLibrary module;
    bool entered = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
};
} // namespace

// A preset loaded under the host's lock: the controller tells the host that the values changed
// only after setComponentState has returned, once, from the plug-in's message thread (this host
// attaches no run loop of its own), and by then it holds the preset's values.
TEST (Vst3HostLock, APresetLoadedUnderTheHostsLockReportsItsValuesAfterwardsWithoutReentering)
{
    juce::MemoryBlock presetFile;
    ASSERT_TRUE (
        juce::File (SOMBRIX2_VST3_PRESET_DIR).getChildFile ("Kick Weight.vstpreset").loadFileAsData (presetFile));
    // The same component chunk feeds both the component's and the controller's state.
    const auto chunk = componentChunkOf (presetFile);
    const auto presetState = parseState (chunk);
    ASSERT_TRUE (presetState.isValid());
    // This is the preset's stored value for knob5, in decibels; it is later compared with the
    // watched parameter.
    const auto lowGainDecibels = (double) presetState.getChildWithProperty ("id", "knob5")["value"];
    ASSERT_NE (lowGainDecibels, 0.0) << "the preset must move the watched parameter from its default";

    // The handler outlives the plug-in, which lets go of it when it is terminated.
    HostApplication host;
    // The handler is declared before the plug-in, so the plug-in is destroyed first.
    LockingComponentHandler handler;
    LoadedVst3 plugin (host);
    ASSERT_NE (plugin.controller, nullptr);
    ASSERT_TRUE (plugin.connected());

    // Both fields must be set before setComponentHandler, since a restart may arrive as soon as
    // the handler is installed.
    handler.controller = plugin.controller;
    handler.watched = plugin.parameterTitled ("LBandGain");
    ASSERT_EQ (plugin.controller->setComponentHandler (&handler), kResultOk);

    // This is the thread that loads, to compare with the thread each restart came from.
    const auto loadingThread = std::this_thread::get_id();
    handler.loadUnderLock (
        [&]
        {
            // Each side gets its own stream, so each reads the chunk from its start.
            ChunkStream forComponent (chunk), forController (chunk);
            EXPECT_EQ (plugin.component->setState (&forComponent), kResultOk);
            plugin.controller->setComponentState (&forController);
        });

    // The restart comes from another thread, so the test waits for it rather than checking at
    // once.
    ASSERT_TRUE (handler.waitForRestart (Vst::kParamValuesChanged)) << "the host never learnt the values changed";
    int valuesChanged = 0;
    for (const auto& restart : handler.recorded())
    {
        // Every restart is checked for reentering, not only those that report changed values.
        EXPECT_FALSE (restart.reentered) << "restartComponent (" << restart.flags << ") inside the host's lock";
        if ((restart.flags & Vst::kParamValuesChanged) == 0)
            continue;
        ++valuesChanged;
        EXPECT_NE (restart.thread, loadingThread);
        // Decibels map to normalized values as (dB + 10) / 20, so -10 dB gives 0, +10 dB gives 1
        // and +4 dB gives 0.7.
        EXPECT_NEAR (restart.watchedValue, (lowGainDecibels + 10.0) / 20.0, 1e-5);
    }
    // Exactly one values-changed restart is allowed.
    EXPECT_EQ (valuesChanged, 1);
}
