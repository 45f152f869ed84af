// Every change a user or a host makes while the music plays, at 44.1, 48 and 192 kHz and at 1x and
// 8x: no click, thump or zipper, and once the change has settled, the sound of
// an instance that started with the new settings.
//
// The click is measured the way a listener finds it: a 200 Hz tone at -12 dBFS runs through a
// low band at 100 Hz, +10 dB, Q 1; the output is high-passed at 2 kHz (8th-order Butterworth,
// forwards and backwards, so without phase shift), which takes the tone away and leaves what a
// change adds above it. With nothing changing, that residue lies near -140 dBFS.
#include "FactoryPresets.h"
#include "ParameterIds.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>

namespace id = ParameterIds;

namespace
{
constexpr double changeAt = 0.3, changeBackAt = 0.9, runSeconds = 1.2;
constexpr int blockSize = 256;

struct Moment
{
    double seconds;
    int baseOversampling;
    bool beforeTheFirstBlock = false;
    bool changed() const { return seconds >= changeAt && seconds < changeBackAt; }
};

struct Scenario
{
    const char* name;
    // Sets what the scenario changes for the block that starts at the moment; true when the host
    // bypasses that block.
    std::function<bool (ProcessorHarness&, const Moment&)> setAt;
    // How long after the first change the new setting holds still; negative when it never does.
    double holdsStillAfter = 0.0;
    double bar = -70.0;
    bool atEachFactor = true;
};

void setPreset (ProcessorHarness& h, const char* name)
{
    RodarororAudioProcessor fresh;
    const auto defaultState = fresh.valueTreeState->copyState();
    for (const auto& preset : factorypresets::bank())
        if (juce::String (preset.name) == name)
        {
            juce::MemoryBlock blob;
            juce::MemoryOutputStream stream (blob, false);
            factorypresets::stateOf (preset, defaultState, *fresh.valueTreeState).writeToStream (stream);
            stream.flush();
            h.processor.setStateInformation (blob.getData(), (int) blob.getSize());
            return;
        }
    // "Default" is a fresh instance.
    juce::MemoryBlock blob;
    fresh.getStateInformation (blob);
    h.processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// A switch or a knob that goes to `after` at the change and back to `before` later.
Scenario flip (const char* name, const char* parameter, float before, float after)
{
    return { name,
             [=] (ProcessorHarness& h, const Moment& m)
             {
                 h.set (parameter, m.changed() ? after : before);
                 return false;
             } };
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list{
        flip ("low band switch off / on", id::lowOn, 1.0f, 0.0f),
        flip ("power off / on", id::power, 1.0f, 0.0f),
        { "host bypass on / off", [] (ProcessorHarness&, const Moment& m) { return m.changed(); } },
        flip ("low cut (80 Hz) on / off", id::lowCutOn, 0.0f, 1.0f),
        flip ("low band gain +10 to -10 dB / back", id::lowGain, 10.0f, -10.0f),
        flip ("low band frequency 100 to 200 Hz / back", id::lowFrequency, 100.0f, 200.0f),
        flip ("low band Q 1 to 2 / back", id::lowQ, 1.0f, 2.0f),
        flip ("output gain 0 to +12 dB / back", id::outputGain, 0.0f, 12.0f),
        flip ("input gain 0 to -12 dB / back", id::inputGain, 0.0f, -12.0f),
        flip ("mix 100 to 0 % / back", id::mix, 100.0f, 0.0f),
    };
    // The drive's switches, with the drive on where it is not the switch itself.
    const auto withDrive = [] (const char* name, const char* parameter, float before, float after)
    {
        return Scenario{ name,
                         [=] (ProcessorHarness& h, const Moment& m)
                         {
                             h.set ({ { id::driveOn, 1.0f }, { id::driveAmount, 2.0f } });
                             h.set (parameter, m.changed() ? after : before);
                             return false;
                         } };
    };
    list.push_back (flip ("drive on / off", id::driveOn, 0.0f, 1.0f));
    list.push_back (withDrive ("drive type A to B / back (amount 2)", id::driveType, 0.0f, 1.0f));
    list.push_back (withDrive ("drive after to before the EQ / back", id::drivePostEq, 1.0f, 0.0f));
    list.push_back (withDrive ("drive amount 1 to 2, type B / back", id::driveAmount, 1.0f, 2.0f));
    list.back().setAt = [] (ProcessorHarness& h, const Moment& m)
    {
        h.set ({ { id::driveOn, 1.0f }, { id::driveType, 1.0f }, { id::driveAmount, m.changed() ? 2.0f : 1.0f } });
        return false;
    };

    list.push_back ({ "low band frequency 50 Hz to its top in 50 steps over 0.25 s / back",
                      [] (ProcessorHarness& h, const Moment& m)
                      {
                          const auto step = std::min (50.0, std::floor ((m.seconds - changeAt) / 0.005));
                          h.set (id::lowFrequency, m.changed() ? 50.0f + 3.0f * (float) step : 100.0f);
                          return false;
                      },
                      0.25 });
    list.push_back ({ "low band gain automated by a 4 Hz sine, +-10 dB, a value per block",
                      [] (ProcessorHarness& h, const Moment& m)
                      {
                          const auto lfo = std::cos (juce::MathConstants<double>::twoPi * 4.0 * (m.seconds - changeAt));
                          h.set (id::lowGain, m.changed() ? (float) (10.0 * lfo) : 10.0f);
                          return false;
                      },
                      -1.0 });
    list.push_back ({ "oversampling to the other factor (off, 8x) / back",
                      [] (ProcessorHarness& h, const Moment& m)
                      {
                          const auto other = m.baseOversampling == 0 ? 3 : 0;
                          h.set (id::oversampling, (float) (m.changed() ? other : m.baseOversampling));
                          return false;
                      },
                      0.0,
                      -60.0 });
    // Presets bring everything at once; "Warm Master" also changes the factor (to 2x).
    for (const auto* preset : { "Mud Cut", "Vocal Presence", "Warm Master" })
        list.push_back ({ preset,
                          [preset, loaded = std::make_shared<bool> (false)] (ProcessorHarness& h, const Moment& m)
                          {
                              // A preset is loaded once, when it is chosen, not on every block.
                              const auto wanted = m.changed();
                              if (m.beforeTheFirstBlock || wanted != *loaded)
                              {
                                  setPreset (h, wanted ? preset : "Default");
                                  *loaded = wanted;
                              }
                              return false;
                          },
                          0.0,
                          std::string (preset) == "Warm Master" ? -60.0 : -70.0,
                          false });
    // A/B: the other slot differs in the low band's three values, the low cut, the drive, the
    // output gain and the mix, all switched at once.
    list.push_back ({ "A/B switch to a slot that differs in eight parameters / back",
                      [switched = std::make_shared<bool> (false)] (ProcessorHarness& h, const Moment& m)
                      {
                          if (m.beforeTheFirstBlock)
                          {
                              h.processor.switchCompareSlot();
                              h.set ({ { id::lowGain, -6.0f },
                                       { id::lowFrequency, 150.0f },
                                       { id::lowQ, 0.5f },
                                       { id::lowCutOn, 1.0f },
                                       { id::driveOn, 1.0f },
                                       { id::driveAmount, 1.5f },
                                       { id::outputGain, -3.0f },
                                       { id::mix, 80.0f } });
                              h.processor.switchCompareSlot();
                              *switched = false;
                          }
                          if (m.changed() != *switched)
                          {
                              h.processor.switchCompareSlot();
                              *switched = m.changed();
                          }
                          return false;
                      } });
    return list;
}

// The scenario's sound with its moments given by `momentAt` (the block's start in seconds).
juce::AudioBuffer<float> render (const Scenario& scenario,
                                 double sampleRate,
                                 int baseOversampling,
                                 const std::function<double (double)>& momentAt)
{
    ProcessorHarness h (2, sampleRate, blockSize);
    h.set ({ { id::lowFrequency, 100.0f },
             { id::lowGain, 10.0f },
             { id::lowQ, 1.0f },
             { id::lowCutFrequency, 80.0f },
             { id::midOn, 0.0f },
             { id::highOn, 0.0f },
             { id::airOn, 0.0f },
             { id::oversampling, (float) baseOversampling } });
    scenario.setAt (h, { momentAt (0.0), baseOversampling, true });
    h.processor.prepareToPlay (sampleRate, blockSize);

    auto buffer = testsignals::sine (2, (int) (runSeconds * sampleRate), 200.0, sampleRate, 0.25f);
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, length);
        if (scenario.setAt (h, { momentAt (start / sampleRate), baseOversampling }))
            h.processor.processBlockBypassed (block, midi);
        else
            h.processor.processBlock (block, midi);
    }
    return buffer;
}

// What lies above 2 kHz, without phase shift.
std::vector<double> residue (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate)
{
    std::vector<double> x (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples());
    for (const auto q : { 0.50980, 0.60134, 0.89998, 2.56292 })
    {
        const auto coefficients = juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, 2000.0, q);
        for (const auto backwards : { false, true })
        {
            juce::dsp::IIR::Filter<double> filter (coefficients);
            if (backwards)
                std::reverse (x.begin(), x.end());
            for (auto& sample : x)
                sample = filter.processSample (sample);
            if (backwards)
                std::reverse (x.begin(), x.end());
        }
    }
    return x;
}

double peakDb (const std::vector<double>& x, double sampleRate, double from, double to)
{
    double peak = 1e-12;
    for (auto i = (size_t) (from * sampleRate); i < std::min (x.size(), (size_t) (to * sampleRate)); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return juce::Decibels::gainToDecibels (peak, -300.0);
}

float largestDifference (
    const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double sampleRate, double from, double to)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (auto i = (int) (from * sampleRate); i < std::min (a.getNumSamples(), (int) (to * sampleRate)); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

struct Setup
{
    double sampleRate;
    int oversampling;
};

class SmoothChange : public ::testing::TestWithParam<Setup>
{
};

TEST_P (SmoothChange, EveryChangeStaysBelowTheBarAndSettlesOnTheNewSound)
{
    const auto [sampleRate, oversampling] = GetParam();
    for (const auto& scenario : scenarios())
    {
        if (!scenario.atEachFactor && oversampling != 0)
            continue;
        SCOPED_TRACE (scenario.name);
        const auto changing = render (scenario, sampleRate, oversampling, [] (double t) { return t; });
        const auto before = render (scenario, sampleRate, oversampling, [] (double) { return 0.0; });
        const auto after = render (scenario, sampleRate, oversampling, [] (double) { return changeBackAt - 0.01; });

        const auto steadyDb = [sampleRate = sampleRate] (const juce::AudioBuffer<float>& buffer)
        { return peakDb (residue (buffer, 0, sampleRate), sampleRate, 0.35, runSeconds - 0.05); };
        // Where the new setting makes the steady residue louder (the drive's harmonics), the bar
        // sits 3 dB above the louder of the two.
        auto steady = steadyDb (before);
        if (scenario.holdsStillAfter >= 0.0)
            steady = std::max (steady, steadyDb (after));
        const auto bar = std::max (scenario.bar, steady + 3.0);

        const auto changed = residue (changing, 0, sampleRate);
        const auto click = peakDb (changed, sampleRate, changeAt - 0.01, changeAt + 0.1);
        const auto clickBack = peakDb (changed, sampleRate, changeBackAt - 0.01, changeBackAt + 0.1);
        std::cout << std::fixed << std::setprecision (1) << "click  " << sampleRate / 1000.0 << " kHz "
                  << (1 << oversampling) << "x  " << std::setw (7) << click << " / " << std::setw (7) << clickBack
                  << " dBFS  (bar " << bar << ", steady " << steady << ")  " << scenario.name << "\n";
        EXPECT_LE (click, bar);
        EXPECT_LE (clickBack, bar);

        if (scenario.holdsStillAfter >= 0.0)
        {
            EXPECT_LE (largestDifference (
                           changing, after, sampleRate, changeAt + scenario.holdsStillAfter + 0.15, changeBackAt),
                       1e-6f);
        }
        EXPECT_LE (largestDifference (changing, before, sampleRate, changeBackAt + 0.15, runSeconds), 1e-6f);
    }
}

std::string nameOf (const ::testing::TestParamInfo<Setup>& info)
{
    return std::to_string ((int) info.param.sampleRate) + "Hz_" + std::to_string (1 << info.param.oversampling) + "x";
}

// The lowest and the highest host rate, and the most common one.
INSTANTIATE_TEST_SUITE_P (HostRatesAtOneAndEightTimes,
                          SmoothChange,
                          ::testing::Values (Setup{ 44100.0, 0 },
                                             Setup{ 44100.0, 3 },
                                             Setup{ 48000.0, 0 },
                                             Setup{ 48000.0, 3 },
                                             Setup{ 192000.0, 0 },
                                             Setup{ 192000.0, 3 }),
                          nameOf);
} // namespace
