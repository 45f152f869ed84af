#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "PluginEditor.h"
#include "StateReader.h"

#include <cmath>

namespace
{
juce::ParameterID makeId (const char* id)
{
    return { id, 0 };
}

std::unique_ptr<juce::AudioParameterFloat> makeContinuous (const char* id,
                                                           const juce::String& name,
                                                           const juce::String& label,
                                                           juce::NormalisableRange<float> range,
                                                           float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (
        makeId (id), name, range, defaultValue, juce::AudioParameterFloatAttributes().withLabel (label));
}

// The switches show their name as their label.
std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const juce::String& name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (
        makeId (id), name, defaultValue, juce::AudioParameterBoolAttributes().withLabel (name));
}
} // namespace

RodarororAudioProcessor::RodarororAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    valueTreeState =
        std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "Sombrix2", generateLayout());
    editHistory = std::make_unique<EditHistory> (*this);
    compareSlots = std::make_unique<CompareSlots> (*this);
    presetManager = std::make_unique<ProcessorPresetManager> (
        *this, *valueTreeState, *editHistory, ProcessorPresetManager::defaultPresetFolder(), ".rcp");
    parameters = std::make_unique<RawParameters> (*valueTreeState);
}

RodarororAudioProcessor::~RodarororAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout RodarororAudioProcessor::generateLayout()
{
    namespace id = ParameterIds;
    using Range = juce::NormalisableRange<float>;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (
        makeContinuous (id::inputGain, "Input Gain", "Knob13", Range (-48.0f, 24.0f, 0.1f, 1.8f), 0.0f),
        makeContinuous (id::outputGain, "Output Gain", "Knob14", Range (-48.0f, 24.0f, 0.1f, 1.8f), 0.0f),
        makeContinuous (id::mix, "Dry/Wet", "Knob15", Range (0.0f, 100.0f, 0.1f, 1.0f), 100.0f),
        makeContinuous (id::lowFrequency, "LBandFreq", "Knob1", Range (50.0f, 200.0f, 1.0f, 1.0f), 50.0f),
        makeContinuous (id::midFrequency, "MBandFreq", "Knob2", Range (100.0f, 820.0f, 1.0f, 1.0f), 100.0f),
        makeContinuous (id::highFrequency, "HBandFreq", "Knob3", Range (1000.0f, 8000.0f, 1.0f, 1.0f), 1000.0f),
        makeContinuous (id::airFrequency, "AirBandFreq", "Knob4", Range (8000.0f, 16000.0f, 1.0f, 1.0f), 8000.0f),
        makeContinuous (id::lowGain, "LBandGain", "Knob5", Range (-10.0f, 10.0f, 0.1f, 1.0f), 0.0f),
        makeContinuous (id::midGain, "MBandGain", "Knob6", Range (-10.0f, 10.0f, 0.1f, 1.0f), 0.0f),
        makeContinuous (id::highGain, "HBandGain", "Knob7", Range (-10.0f, 10.0f, 0.1f, 1.0f), 0.0f),
        makeContinuous (id::airGain, "AirBandGain", "Knob8", Range (-10.0f, 10.0f, 0.1f, 1.0f), 0.0f),
        makeContinuous (id::lowQ, "LBandQ", "Knob9", Range (0.2f, 2.0f, 0.001f, 1.0f), 0.2f),
        makeContinuous (id::midQ, "MBandQ", "Knob10", Range (0.2f, 2.0f, 0.001f, 1.0f), 0.2f),
        makeContinuous (id::highQ, "HBandQ", "Knob11", Range (0.2f, 2.0f, 0.001f, 1.0f), 0.2f),
        makeContinuous (id::lowCutFrequency, "LoFreq Cut", "Knob12", Range (30.0f, 80.0f, 1.0f, 1.0f), 30.0f),
        makeContinuous (id::driveAmount, "Heat", "Knob16", Range (1.0f, 2.0f, 0.01f, 1.0f), 1.0f));

    layout.add (makeSwitch (id::power, "poweR  Power", true),
                makeSwitch (id::driveType, "driveType Power", false),
                makeSwitch (id::drivePostEq, "prePost Power", true),
                makeSwitch (id::driveOn, "dswitcH Power", false),
                makeSwitch (id::lowCutOn, "lcutswitcH Power", false),
                makeSwitch (id::lowOn, "lswitcH Power", true),
                makeSwitch (id::midOn, "mswitcH Power", true),
                makeSwitch (id::highOn, "hswitcH Power", true),
                makeSwitch (id::airOn, "aswitcH Power", true));

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        makeId (id::oversampling),
        "OverSampling",
        oversamplingChoices,
        0,
        juce::AudioParameterChoiceAttributes().withLabel ("Oversampling Factor")));
    return layout;
}

const juce::String RodarororAudioProcessor::getName() const
{
    return "Sombrix2";
}

RodarororAudioProcessor::RawParameters::RawParameters (juce::AudioProcessorValueTreeState& state)
{
    namespace id = ParameterIds;
    const auto find = [&state] (const char* parameterId)
    {
        auto* value = state.getRawParameterValue (parameterId);
        jassert (value != nullptr);
        return value;
    };
    power = find (id::power);
    oversampling = find (id::oversampling);
    inputGain = find (id::inputGain);
    outputGain = find (id::outputGain);
    mix = find (id::mix);
    lowCutOn = find (id::lowCutOn);
    lowCutFrequency = find (id::lowCutFrequency);
    lowOn = find (id::lowOn);
    lowFrequency = find (id::lowFrequency);
    lowQ = find (id::lowQ);
    lowGain = find (id::lowGain);
    midOn = find (id::midOn);
    midFrequency = find (id::midFrequency);
    midQ = find (id::midQ);
    midGain = find (id::midGain);
    highOn = find (id::highOn);
    highFrequency = find (id::highFrequency);
    highQ = find (id::highQ);
    highGain = find (id::highGain);
    airOn = find (id::airOn);
    airFrequency = find (id::airFrequency);
    airGain = find (id::airGain);
    driveOn = find (id::driveOn);
    drivePostEq = find (id::drivePostEq);
    driveType = find (id::driveType);
    driveAmount = find (id::driveAmount);
}

dsp::ChainSettings RodarororAudioProcessor::RawParameters::read() const noexcept
{
    const auto isOn = [] (const std::atomic<float>* value) { return value->load() != 0.0f; };

    dsp::ChainSettings settings;
    settings.inputGainDb = inputGain->load();
    settings.outputGainDb = outputGain->load();
    settings.mixPercent = mix->load();
    settings.lowCutOn = isOn (lowCutOn);
    settings.lowCutFrequency = lowCutFrequency->load();
    settings.low = { lowFrequency->load(), lowQ->load(), lowGain->load(), isOn (lowOn) };
    settings.mid = { midFrequency->load(), midQ->load(), midGain->load(), isOn (midOn) };
    settings.high = { highFrequency->load(), highQ->load(), highGain->load(), isOn (highOn) };
    settings.air = { airFrequency->load(), settings.air.q, airGain->load(), isOn (airOn) };
    settings.driveOn = isOn (driveOn);
    settings.drivePostEq = isOn (drivePostEq);
    settings.driveTypeB = isOn (driveType);
    settings.driveAmount = driveAmount->load();
    settings.oversamplingIndex = oversamplingIndex();
    settings.bypassed = !isPowered();
    return settings;
}

void RodarororAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    chain.prepare (
        sampleRate, maximumExpectedSamplesPerBlock, getTotalNumOutputChannels(), parameters->oversamplingIndex());
    reportLatency();
}

void RodarororAudioProcessor::releaseResources()
{
    chain.reset();
}

void RodarororAudioProcessor::reportLatency()
{
    if (chain.getLatencySamples() != getLatencySamples())
        setLatencySamples (chain.getLatencySamples());
}

void RodarororAudioProcessor::clearUnusedOutputChannels (juce::AudioBuffer<float>& buffer) const
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

// The host's bypass is the power switch's: the same fade, and the untouched signal as late as the
// processed one, so that a bypassed instance stays in time with the tracks the host has moved to
// compensate for it.
void RodarororAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    auto settings = parameters->read();
    settings.bypassed = true;
    process (buffer, settings);
}

void RodarororAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, parameters->read());
}

void RodarororAudioProcessor::process (juce::AudioBuffer<float>& buffer, const dsp::ChainSettings& settings)
{
    juce::ScopedNoDenormals noDenormals;
    clearUnusedOutputChannels (buffer);

    if (!chain.isPrepared())
    {
        // Never prepared: nothing has been reported that bypassed audio would have to match.
        if (settings.bypassed)
            return;
        // A host that never prepared us: this one preparation allocates on its audio thread.
        const auto sampleRate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
        prepareToPlay (sampleRate, buffer.getNumSamples());
    }

    chain.process (buffer, settings);
    reportLatency();
}

double RodarororAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool RodarororAudioProcessor::acceptsMidi() const
{
    return false;
}
bool RodarororAudioProcessor::producesMidi() const
{
    return false;
}
bool RodarororAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* RodarororAudioProcessor::createEditor()
{
    return new RodarororAudioProcessorEditor (*this);
}

bool RodarororAudioProcessor::hasEditor() const
{
    return true;
}

int RodarororAudioProcessor::getNumPrograms()
{
    return 1;
}
int RodarororAudioProcessor::getCurrentProgram()
{
    return 0;
}
void RodarororAudioProcessor::setCurrentProgram (int) {}
// Hosts list the one program in their program menus, where an empty name shows as a blank entry.
const juce::String RodarororAudioProcessor::getProgramName (int)
{
    return "Default";
}
void RodarororAudioProcessor::changeProgramName (int, const juce::String&) {}

void RodarororAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState() first writes any parameter change the tree has not caught up with yet, so a
    // host saving right after a gesture stores the value the user sees.
    auto tree = valueTreeState->copyState();
    // The other slot of the A/B compare belongs to the session, never to a preset file, which is
    // written from the parameter state alone.
    if (const auto otherSlot = compareSlots->toStateChild(); otherSlot.isValid())
        tree.appendChild (otherSlot, nullptr);
    juce::MemoryOutputStream stream (destData, false);
    tree.writeToStream (stream);
}

void RodarororAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Blobs come from project files and shared presets: the framework's reader would trust their
    // counts and sizes, ours refuses what could exhaust the host's memory or stack.
    auto restored = state::readStateTree (data, static_cast<size_t> (sizeInBytes));
    if (!restored.isValid())
        return;

    const auto otherSlot = restored.getChildWithName (CompareSlots::stateChildType);
    restored.removeChild (otherSlot, nullptr);

    // A stored NaN would pass the range clamp untouched and silence the chain for good; it is read
    // as 0, as text that is no number is.
    const juce::Identifier valueProperty ("value");
    for (auto child : restored)
        if (child.hasProperty (valueProperty) && valueTreeState->getParameter (child["id"].toString()) != nullptr &&
            std::isnan (static_cast<float> (child[valueProperty])))
            child.setProperty (valueProperty, 0.0, nullptr);

    valueTreeState->replaceState (restored);

    // When several children carry the same parameter ID, the first one counts. The value-tree
    // state binds each parameter to the last, so touching the first one's ID binds it again.
    const juce::Identifier idProperty ("id");
    juce::StringArray seen, duplicated;
    for (const auto& child : restored)
    {
        const auto id = child[idProperty].toString();
        if (id.isNotEmpty() && !seen.addIfNotAlreadyThere (id))
            duplicated.addIfNotAlreadyThere (id);
    }
    for (const auto& id : duplicated)
    {
        // An ID that is not text (a number, a binary) matches no parameter and no child by text.
        auto first = restored.getChildWithProperty (idProperty, id);
        if (!first.isValid())
            continue;
        const auto original = first[idProperty];
        first.setProperty (idProperty, juce::var(), nullptr);
        first.setProperty (idProperty, original, nullptr);
    }

    // A preset the user loads in the editor is a step of the history and fills the slot in use
    // only. Anything else is the host's: a restored session or a host preset, which the steps
    // were not made on, and which brings its own other slot or none.
    if (editHistory->isRecordingAStep())
        return;
    editHistory->clear();
    compareSlots->restoreFromStateChild (otherSlot);
}

void RodarororAudioProcessor::switchCompareSlot()
{
    editHistory->perform (compareSlots->switchStep());
}

void RodarororAudioProcessor::copyToOtherCompareSlot()
{
    editHistory->perform (compareSlots->copyStep());
}

juce::String RodarororAudioProcessor::copySettings()
{
    return settingstext::writeSettings (*this);
}

settingstext::ReadSettings RodarororAudioProcessor::pasteSettings (const juce::String& text)
{
    auto read = settingstext::readSettings (*this, text);
    editHistory->recordAsOneStep (
        [&read]
        {
            for (const auto& [parameter, plainValue] : read.values)
                setAsOneGesture (*parameter, parameter->convertTo0to1 (plainValue));
        });
    return read;
}

bool RodarororAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RodarororAudioProcessor();
}
