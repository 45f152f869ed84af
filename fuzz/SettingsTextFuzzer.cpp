// Arbitrary bytes as clipboard text pasted into the editor, and as a value typed into a knob's
// field: whatever is read must be a finite value within its parameter's range (typed values are
// clamped where they are set, so only finiteness holds for them), and nothing may crash, hang or
// allocate without bound.
#include "FuzzHome.h"
#include "PluginProcessor.h"
#include "SettingsText.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
struct Session
{
    juce::ScopedJuceInitialiser_GUI juce;
    RodarororAudioProcessor processor;
};

Session& session()
{
    static Session instance;
    return instance;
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
    auto& processor = session().processor;
    const auto text = juce::String::createStringFromData (data, (int) std::min (size, (std::size_t) 1 << 24));

    const auto read = settingstext::readSettings (processor, text);
    for (const auto& [parameter, plain] : read.values)
    {
        const auto& range = parameter->getNormalisableRange();
        if (!std::isfinite (plain) || plain < range.start || plain > range.end)
            std::abort();
    }
    settingstext::describePaste (read);

    for (auto* each : processor.getParameters())
        if (const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (each))
            if (const auto typed = settingstext::readValue (*parameter, text); typed && !std::isfinite (*typed))
                std::abort();
    if (const auto number = settingstext::readNumber (text); number && !std::isfinite (*number))
        std::abort();
    return 0;
}
