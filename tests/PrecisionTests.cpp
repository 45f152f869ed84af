// The equaliser at every host rate and oversampling factor: the curve it draws is the curve its
// coefficients are designed for, it adds no noise of its own above the oversampler's, and its
// lowest, most resonant settings stay stable at the highest internal rate.
#include "DesignedResponse.h"
#include "TestSignals.h"
#include "dsp/BiquadDesign.h"
#include "dsp/SignalChain.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace
{
constexpr double hostRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
constexpr double settleSeconds = 0.5;   // the most resonant low settings ring below -150 dB by then
constexpr double windowSeconds = 0.5;   // even frequencies in hertz fit whole cycles
constexpr double toneAmplitude = 0.025; // sixteen tones: the power of one sine at -20 dBFS

// The probe tones, 20 Hz to 0.4 x the host rate (at most 20 kHz), 40 Hz and 1 kHz among them.
std::vector<double> toneFrequencies (double hostRate)
{
    std::vector<double> tones{ 20, 30, 40, 50, 80, 100, 200, 500, 820, 1000, 2000, 5000, 8000, 12000, 16000 };
    tones.push_back (2.0 * std::floor (std::min (0.4 * hostRate, 20000.0) / 2.0));
    return tones;
}

struct Setting
{
    juce::String name;
    dsp::ChainSettings chain;
    float boostDb; // the most it lifts any part of the spectrum
};

dsp::ChainSettings everyStageOff()
{
    dsp::ChainSettings s;
    s.lowCutOn = false;
    s.low.on = s.mid.on = s.high.on = s.air.on = false;
    return s;
}

// The low cut at both ends, each peaking band at its lowest and highest frequency with +/-10 dB
// at Q 0.2 and 2, the air shelf at both ends with +/-10 dB; one stage at a time.
std::vector<Setting> settings()
{
    std::vector<Setting> result;
    for (const auto frequency : { 30.0f, 80.0f })
    {
        auto s = everyStageOff();
        s.lowCutOn = true;
        s.lowCutFrequency = frequency;
        result.push_back ({ "low cut " + juce::String (frequency), s, 0.0f });
    }
    using Band = dsp::ChainSettings::Band;
    const struct
    {
        const char* name;
        Band dsp::ChainSettings::*band;
        float lowest, highest;
    } bands[] = { { "low", &dsp::ChainSettings::low, 50.0f, 200.0f },
                  { "mid", &dsp::ChainSettings::mid, 100.0f, 820.0f },
                  { "high", &dsp::ChainSettings::high, 1000.0f, 8000.0f } };
    for (const auto& band : bands)
        for (const auto frequency : { band.lowest, band.highest })
            for (const auto gainDb : { -10.0f, 10.0f })
                for (const auto q : { 0.2f, 2.0f })
                {
                    auto s = everyStageOff();
                    s.*band.band = Band{ frequency, q, gainDb, true };
                    result.push_back ({ juce::String (band.name) + " " + juce::String (frequency) + " Hz " +
                                            juce::String (gainDb) + " dB Q " + juce::String (q),
                                        s,
                                        std::max (gainDb, 0.0f) });
                }
    for (const auto frequency : { 8000.0f, 16000.0f })
        for (const auto gainDb : { -10.0f, 10.0f })
        {
            auto s = everyStageOff();
            s.air = Band{ frequency, 0.9f, gainDb, true };
            result.push_back ({ "air " + juce::String (frequency) + " Hz " + juce::String (gainDb) + " dB",
                                s,
                                std::max (gainDb, 0.0f) });
        }
    return result;
}

// The response the active stages' coefficients describe, at the internal rate.
double designedChainGainDb (const dsp::ChainSettings& s, double frequency, double internalRate)
{
    const auto gainOf = [] (float decibels) { return juce::Decibels::decibelsToGain ((double) decibels); };
    std::vector<dsp::BiquadCoefficients> stages;
    if (s.lowCutOn)
        stages.push_back (dsp::designLowCut (s.lowCutFrequency, internalRate));
    for (const auto* band : { &s.low, &s.mid, &s.high })
        if (band->on)
            stages.push_back (dsp::designPeak (band->frequency, band->q, gainOf (band->gainDb), internalRate));
    if (s.air.on)
        stages.push_back (dsp::designAirShelf (s.air.frequency, gainOf (s.air.gainDb), internalRate));
    return designedGainDb (stages, frequency, internalRate);
}

// The probe signal at one host rate, and the complex tones that measure it over the window.
class Probe
{
public:
    explicit Probe (double rate)
        : hostRate (rate)
        , tones (toneFrequencies (rate))
        , settleLength ((int) (settleSeconds * rate))
        , windowLength ((int) (windowSeconds * rate))
    {
        const auto length = settleLength + windowLength;
        exact.resize ((size_t) length);
        for (int n = 0; n < length; ++n)
            for (const auto frequency : tones)
                exact[(size_t) n] += toneAmplitude * std::sin (phaseAt (frequency, n));

        oscillators.resize (tones.size() * (size_t) windowLength);
        for (size_t k = 0; k < tones.size(); ++k)
            for (int n = 0; n < windowLength; ++n)
                oscillators[k * (size_t) windowLength + (size_t) n] = std::polar (1.0, phaseAt (tones[k], n));
    }

    struct Measurement
    {
        std::vector<double> gainsDb; // one per tone
        double noiseDb;              // what is not the tones, against the tones' power
    };

    // Runs the probe through a fresh mono chain. The input is the exact signal rounded to float;
    // what the chain makes of that rounding is taken out of its output (the chain is linear with
    // the drive off), so that only the chain's own error is left beside the tones.
    Measurement measure (const dsp::ChainSettings& chainSettings, int oversamplingIndex) const
    {
        constexpr double roundingScale = 1 << 26; // lifts the rounding error well above float's own
        juce::AudioBuffer<float> signal (1, (int) exact.size()), rounding (1, (int) exact.size());
        for (size_t n = 0; n < exact.size(); ++n)
        {
            const auto sample = (float) exact[n];
            signal.setSample (0, (int) n, sample);
            rounding.setSample (0, (int) n, (float) (((double) sample - exact[n]) * roundingScale));
        }
        run (signal, chainSettings, oversamplingIndex);
        run (rounding, chainSettings, oversamplingIndex);

        std::vector<double> output ((size_t) windowLength);
        for (int n = 0; n < windowLength; ++n)
            output[(size_t) n] = (double) signal.getSample (0, settleLength + n) -
                                 (double) rounding.getSample (0, settleLength + n) / roundingScale;

        // Whole cycles in the window make the tones orthogonal: each one's amplitude and phase
        // is its correlation with the output, and the rest is the error.
        Measurement result;
        auto residual = output;
        double tonePower = 0.0;
        for (size_t k = 0; k < tones.size(); ++k)
        {
            const auto* oscillator = oscillators.data() + k * (size_t) windowLength;
            std::complex<double> correlation;
            for (int n = 0; n < windowLength; ++n)
                correlation += output[(size_t) n] * std::conj (oscillator[n]);
            const auto amplitude = 2.0 * correlation / (double) windowLength;
            for (int n = 0; n < windowLength; ++n)
                residual[(size_t) n] -= (amplitude * oscillator[n]).real();
            result.gainsDb.push_back (juce::Decibels::gainToDecibels (std::abs (amplitude) / toneAmplitude, -400.0));
            tonePower += 0.5 * std::norm (amplitude);
        }
        double residualPower = 0.0;
        for (const auto value : residual)
            residualPower += value * value / (double) windowLength;
        result.noiseDb = 10.0 * std::log10 (residualPower / tonePower + 1e-40);
        return result;
    }

    // How far below the tones the float rounding of the input lies: no float chain can measure
    // cleaner than that.
    double inputRoundingDb() const
    {
        double roundingPower = 0.0, power = 0.0;
        for (int n = settleLength; n < settleLength + windowLength; ++n)
        {
            const auto sample = exact[(size_t) n];
            roundingPower += juce::square ((double) (float) sample - sample);
            power += sample * sample;
        }
        return 10.0 * std::log10 (roundingPower / power);
    }

    const double hostRate;
    const std::vector<double> tones;

private:
    double phaseAt (double frequency, int n) const
    {
        // Reduced to whole cycles first, so that the phase stays exact over a long signal.
        const auto cycles = std::fmod (frequency * (double) n, hostRate) / hostRate;
        return juce::MathConstants<double>::twoPi * cycles;
    }

    void run (juce::AudioBuffer<float>& buffer, const dsp::ChainSettings& chainSettings, int oversamplingIndex) const
    {
        constexpr int blockSize = 512;
        auto s = chainSettings;
        s.oversamplingIndex = oversamplingIndex;
        dsp::SignalChain chain;
        chain.prepare (hostRate, blockSize, 1, oversamplingIndex);
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto length = std::min (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 1, start, length);
            chain.process (block, s);
        }
    }

    const int settleLength, windowLength;
    std::vector<double> exact;
    std::vector<std::complex<double>> oscillators;
};
} // namespace

TEST (Precision, TheCurveIsTheDesignedOneAndTheNoiseTheOversamplersAtEveryRateAndFactor)
{
    const auto cases = settings();
    for (const auto hostRate : hostRates)
    {
        const Probe probe (hostRate);
        for (int oversamplingIndex = 0; oversamplingIndex < 4; ++oversamplingIndex)
        {
            const auto factor = 1 << oversamplingIndex;
            const auto internalRate = hostRate * factor;
            SCOPED_TRACE (juce::String (hostRate) + " Hz x " + juce::String (factor));

            // The oversampler's own response and noise, which the equaliser must not add to.
            const auto flat = probe.measure (everyStageOff(), oversamplingIndex);
            const auto floorDb = std::max (flat.noiseDb, probe.inputRoundingDb());

            for (const auto& setting : cases)
            {
                SCOPED_TRACE (setting.name);
                const auto measured = probe.measure (setting.chain, oversamplingIndex);
                for (size_t k = 0; k < probe.tones.size(); ++k)
                    EXPECT_NEAR (measured.gainsDb[k] - flat.gainsDb[k],
                                 designedChainGainDb (setting.chain, probe.tones[k], internalRate),
                                 0.05)
                        << probe.tones[k] << " Hz";

                // Above 1x the up-sampler's float rounding comes before the equaliser, which
                // lifts it with its boost like any other part of the signal.
                const auto allowedDb = floorDb + 3.0 + (factor > 1 ? setting.boostDb : 0.0f);
                EXPECT_LE (measured.noiseDb, std::min (allowedDb, -130.0)) << "floor " << floorDb << " dB";
            }
        }
    }
}

TEST (Precision, TheMostResonantLowSettingStaysStableAtTheHighestInternalRate)
{
    // The low cut at 30 Hz under a 10 dB, Q 2 lift at 50 Hz: the poles closest to z = 1 that the
    // controls allow, at 192 kHz x 8.
    auto s = everyStageOff();
    s.lowCutOn = true;
    s.lowCutFrequency = 30.0f;
    s.low = { 50.0f, 2.0f, 10.0f, true };
    constexpr double hostRate = 192000.0;
    const auto noise = testsignals::pinkNoise (2, (int) (4 * hostRate), -20.0);

    const auto levelDb = [&] (int oversamplingIndex)
    {
        s.oversamplingIndex = oversamplingIndex;
        auto buffer = noise;
        dsp::SignalChain chain;
        chain.prepare (hostRate, 512, 2, oversamplingIndex);
        for (int start = 0; start < buffer.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 512);
            chain.process (block, s);
        }
        const auto second = (int) hostRate;
        return juce::Decibels::gainToDecibels (testsignals::rms (buffer, 0, second, 3 * second));
    };
    EXPECT_NEAR (levelDb (3), levelDb (0), 0.5);
}
