/*
 * Drives the processor in tests. The constructor fixes the bus layout and prepares once. set()
 * moves parameters through their normalised range the way host automation does, and process()
 * feeds a long buffer through processBlock in host-sized pieces.
 */
#pragma once

#include "PluginProcessor.h"

#include <initializer_list>
#include <utility>

// Sets parameters as a host would, by plain value, and runs buffers through the processor.
struct ProcessorHarness
{
    explicit ProcessorHarness (int channels = 2, double sampleRate = 48000.0, int blockSize = 512)
    {
        if (channels == 1)
        {
            const auto mono = juce::AudioChannelSet::mono();
            // Mono has to be set before prepareToPlay; stereo is the processor's default layout.
            processor.setBusesLayout ({ { mono }, { mono } });
        }
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.valueTreeState->getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void set (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            set (id, value);
    }

    void process (juce::AudioBuffer<float>& buffer, int blockSize)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto length = std::min (blockSize, buffer.getNumSamples() - start);
            // Each block aliases the caller's channels from start, so processing happens in place:
            // 1000 samples at a block size of 512 give blocks of 512 and 488.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            processor.processBlock (block, midi);
        }
    }

    RodarororAudioProcessor processor;
};
