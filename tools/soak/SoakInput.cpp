#include "SoakInput.h"

#include <cmath>
#include <limits>

namespace soak
{
SoakInput::SoakInput (std::uint32_t seed, double sampleRate, std::int64_t totalSamples)
    : random ((juce::int64) seed)
    , rate (sampleRate)
{
    // Somewhere between a tenth and a half of the run, so that most of the run follows it.
    const auto earliest = totalSamples / 10;
    const auto span = juce::jmax<std::int64_t> (1, totalSamples / 2 - earliest);
    burstStart = earliest + (std::int64_t) (random.nextDouble() * (double) span);
}

void SoakInput::startNextStretch() noexcept
{
    const auto pick = random.nextFloat();
    kind = pick < 0.5f ? Kind::pinkNoise : (pick < 0.85f ? Kind::sine : Kind::silence);
    stretchEnd = position + (std::int64_t) ((0.5 + 4.5 * random.nextDouble()) * rate);
    // A sine anywhere from 30 Hz to 16 kHz, evenly in octaves.
    const auto frequency = 30.0 * std::pow (16000.0 / 30.0, random.nextDouble());
    phaseStep = juce::MathConstants<double>::twoPi * frequency / rate;
}

float SoakInput::pinkSample (int channel) noexcept
{
    auto* state = pinkState[channel];
    const auto white = 2.0f * random.nextFloat() - 1.0f;
    state[0] = 0.99765f * state[0] + white * 0.0990460f;
    state[1] = 0.96300f * state[1] + white * 0.2965164f;
    state[2] = 0.57000f * state[2] + white * 1.0526913f;
    const auto pink = state[0] + state[1] + state[2] + white * 0.1848f;
    // Scaled to about -24 dBFS RMS; the rare peaks above -12 dBFS are clipped to it.
    return juce::jlimit (-peak, peak, pink * 0.045f);
}

void SoakInput::fill (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto channels = juce::jmin (2, buffer.getNumChannels());
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
    {
        if (position >= stretchEnd)
            startNextStretch();
        for (int channel = 0; channel < channels; ++channel)
        {
            auto sample = 0.0f;
            if (position >= burstStart && position < burstStart + nanBurstSamples)
                sample = std::numeric_limits<float>::quiet_NaN();
            else if (kind == Kind::pinkNoise)
                sample = pinkSample (channel);
            else if (kind == Kind::sine)
                sample = peak * (float) std::sin (phase + (channel == 1 ? 0.5 : 0.0));
            buffer.setSample (channel, i, sample);
        }
        if (kind == Kind::sine)
            phase = std::fmod (phase + phaseStep, juce::MathConstants<double>::twoPi);
    }
}
} // namespace soak
