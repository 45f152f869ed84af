#pragma once

// The soak's programme material, generated block by block from a seed: stretches of pink noise,
// of a sine and of digital silence, all peaking at -12 dBFS, with one burst of NaN samples
// somewhere in the middle of the run. Cheap enough for the audio thread; allocates nothing after
// construction.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace soak
{
class SoakInput
{
public:
    static constexpr float peak = 0.25118864f; // -12 dBFS
    static constexpr int nanBurstSamples = 256;

    SoakInput (std::uint32_t seed, double sampleRate, std::int64_t totalSamples);

    // The next buffer.getNumSamples() samples into every channel of `buffer` (two at most).
    void fill (juce::AudioBuffer<float>& buffer) noexcept;

    std::int64_t nanBurstStart() const noexcept { return burstStart; }

    enum class Kind
    {
        pinkNoise,
        sine,
        silence
    };
    Kind currentKind() const noexcept { return kind; }

private:
    void startNextStretch() noexcept;
    float pinkSample (int channel) noexcept;

    juce::Random random;
    const double rate;
    std::int64_t position = 0;
    std::int64_t stretchEnd = 0;
    std::int64_t burstStart = 0;
    Kind kind = Kind::silence;
    double phase = 0.0, phaseStep = 0.0;
    // Paul Kellet's three-pole approximation of a -3 dB/octave slope, per channel.
    float pinkState[2][3]{};
};
} // namespace soak
