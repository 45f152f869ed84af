#pragma once

#include "CompareSlots.h"
#include "EditHistory.h"
#include "PresetBox.h"
#include "SettingsText.h"
#include "dsp/SignalChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class RodarororAudioProcessor final : public juce::AudioProcessor
{
public:
    RodarororAudioProcessor();
    ~RodarororAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState::ParameterLayout generateLayout();

    // Public for the editor: the oversampling box lists these, and the controls and the preset
    // box reach the parameters, the state tree and the presets through the two pointers.
    const juce::StringArray oversamplingChoices{ "off", "2x", "4x", "8x" };

    // The editor's A/B compare: switches between the two settings, or makes the other slot equal
    // to the current one, each as one step of the edit history.
    void switchCompareSlot();
    void copyToOtherCompareSlot();

    // The settings as clipboard text ("ID=value" lines), and such a text applied as one step of
    // the edit history: whatever it holds that can be read is set; what was read and what could
    // not be come back.
    juce::String copySettings();
    settingstext::ReadSettings pasteSettings (const juce::String& text);

private:
    // The raw value of every parameter the signal chain reads, looked up once by ID.
    struct RawParameters
    {
        explicit RawParameters (juce::AudioProcessorValueTreeState& state);
        dsp::ChainSettings read() const noexcept;
        bool isPowered() const noexcept { return power->load() != 0.0f; }
        int oversamplingIndex() const noexcept { return juce::roundToInt (oversampling->load()); }

        std::atomic<float>*power, *oversampling, *inputGain, *outputGain, *mix, *lowCutOn, *lowCutFrequency, *lowOn,
            *lowFrequency, *lowQ, *lowGain, *midOn, *midFrequency, *midQ, *midGain, *highOn, *highFrequency, *highQ,
            *highGain, *airOn, *airFrequency, *airGain, *driveOn, *drivePostEq, *driveType, *driveAmount;
    };

    void reportLatency();
    void clearUnusedOutputChannels (juce::AudioBuffer<float>& buffer) const;
    void process (juce::AudioBuffer<float>& buffer, const dsp::ChainSettings& settings);

    // Declared before the parameter state, so it is built first and destroyed last.
    dsp::SignalChain chain;

public:
    std::unique_ptr<juce::AudioProcessorValueTreeState> valueTreeState;
    std::unique_ptr<EditHistory> editHistory;
    std::unique_ptr<CompareSlots> compareSlots;
    // Destroyed before the state and the history it refers to.
    std::unique_ptr<ProcessorPresetManager> presetManager;

private:
    std::unique_ptr<RawParameters> parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RodarororAudioProcessor)
};
