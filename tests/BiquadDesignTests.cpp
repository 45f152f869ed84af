/*
 * Checks the filter design functions in two ways. First against coefficients printed from a
 * reference evaluation at 48 kHz, then against their own frequency response, measured with
 * designedGainDb at oversampled rates. Peaks and the air shelf must reach their gain, a unity-gain
 * band must be flat, and the low cut must sit -3 dB at its corner with a second-order slope below
 * it. Further cases cover the floor on very low frequencies, normalise with a zero a0, and the
 * stability of a shelf close to Nyquist.
 */
#include "DesignedResponse.h"
#include "dsp/BiquadDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Matches `actual` against a value printed to a fixed number of decimals: equal once rounded
// to the printed precision. The printed values came from a single-precision evaluation of the
// same formulas, so they may also be off by that evaluation's rounding (a few float steps).
void expectPrinted (double actual, const char* printed)
{
    // The number of decimals is the count of characters after the point: "0.997227" has 8
    // characters with the point at index 1, giving 6. The tolerance is then 0.5e-6 plus 8 × float
    // epsilon × 0.997, about 9.5e-7.
    const juce::String text (printed);
    const auto decimals = text.length() - text.indexOfChar ('.') - 1;
    const auto expected = text.getDoubleValue();
    const auto floatRounding = 8.0 * std::numeric_limits<float>::epsilon() * std::abs (expected);
    EXPECT_NEAR (actual, expected, 0.5 * std::pow (10.0, -decimals) + floatRounding) << "printed " << printed;
}

float gainOf (float decibels)
{
    // Linear gain from decibels: +6 dB gives about 1.995, and -6 dB about 0.501.
    return juce::Decibels::decibelsToGain (decibels);
}
} // namespace

TEST (BiquadDesign, ReproducesTheReferenceCoefficientsAt48k)
{
    struct Row
    {
        const char* what;
        dsp::BiquadCoefficients actual;
        // Printed in the order b0, b1, b2, a1, a2, the same order in which the loop below gathers
        // the actual values.
        const char* expected[5];
    };
    const Row rows[] = {
        { "low cut 30 Hz",
          dsp::designLowCut (30.0f, 48000.0f),
          { "0.997227", "-1.994454", "0.997227", "-1.994446", "0.9944618" } },
        { "low band 100 Hz Q 0.707 +6 dB",
          dsp::designPeak (100.0f, 0.707f, gainOf (6.0f), 48000.0f),
          { "1.00648", "-1.986808", "0.9804982", "-1.986808", "0.9869783" } },
        { "high band 1 kHz Q 1 -6 dB",
          dsp::designPeak (1000.0f, 1.0f, gainOf (-6.0f), 48000.0f),
          { "0.9578975", "-1.815523", "0.8732915", "-1.815523", "0.8311889" } },
        { "air 10 kHz +6 dB",
          dsp::designAirShelf (10000.0f, gainOf (6.0f), 48000.0f),
          { "1.496763", "-0.8179807", "0.4905562", "-0.1183209", "0.2876599" } },
        { "air 10 kHz +6 dB at 2x",
          dsp::designAirShelf (10000.0f, gainOf (6.0f), static_cast<float> (48000.0 * 2)),
          { "1.732567", "-2.274932", "0.9464918", "-1.039375", "0.4435016" } },
    };
    for (const auto& row : rows)
    {
        // Names the failing row, since expectPrinted only reports the printed value.
        SCOPED_TRACE (row.what);
        const double actual[] = { row.actual.b0, row.actual.b1, row.actual.b2, row.actual.a1, row.actual.a2 };
        for (int i = 0; i < 5; ++i)
            expectPrinted (actual[i], row.expected[i]);
    }
}

TEST (BiquadDesign, BandsHaveTheirGainAtTheirFrequencyAtEveryOversamplingRate)
{
    struct Case
    {
        const char* what;
        double frequency, gainDb;
        bool shelf;
    };
    // The shelf case is designed with an 8 kHz corner and measured at 0.45 of the sample rate:
    // 21.6 kHz at 1x and 172.8 kHz at 8x. Its looser 0.6 dB tolerance allows for it not having
    // fully settled there.
    for (const auto& c : { Case{ "peak 100 Hz +6", 100.0, 6.0, false },
                           Case{ "peak 820 Hz -10", 820.0, -10.0, false },
                           Case{ "peak 8 kHz +10", 8000.0, 10.0, false },
                           Case{ "shelf 12 kHz +6 (above the corner)", 12000.0, 6.0, true } })
    {
        for (const auto factor : { 1, 2, 4, 8 })
        {
            SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (factor) + "x");
            // Sample rates of 48, 96, 192 and 384 kHz; the gain at the band's frequency must not
            // depend on the factor.
            const auto fs = 48000.0 * factor;
            const auto coefficients =
                c.shelf ? dsp::designAirShelf (8000.0f, gainOf ((float) c.gainDb), (float) fs)
                        : dsp::designPeak ((float) c.frequency, 1.0f, gainOf ((float) c.gainDb), (float) fs);
            const auto measuredAt = c.shelf ? 0.45 * fs : c.frequency;
            // Shelves reach their gain well above the corner; at 1x that is close to Nyquist.
            EXPECT_NEAR (designedGainDb (coefficients, measuredAt, fs), c.gainDb, c.shelf ? 0.6 : 0.02);
        }
    }
}

TEST (BiquadDesign, ZeroDecibelBandsPassTheSignalUnchanged)
{
    for (const auto frequency : { 50.0f, 820.0f, 8000.0f })
    {
        // A linear gain of 1 is 0 dB. A peak with unity gain must have the same numerator as
        // denominator: b1 equal to a1, and b0 + b2 equal to 1 + a2, so that it passes every
        // frequency unchanged, even at the narrow-looking Q of 0.37.
        const auto peak = dsp::designPeak (frequency, 0.37f, 1.0f, 44100.0f);
        EXPECT_DOUBLE_EQ (peak.b1, peak.a1);
        EXPECT_DOUBLE_EQ (peak.b0 + peak.b2, 1.0 + peak.a2);
        for (const auto probe : { 20.0, 1000.0, 15000.0 })
            EXPECT_NEAR (designedGainDb (peak, probe, 44100.0), 0.0, 1e-4);
        EXPECT_NEAR (designedGainDb (dsp::designAirShelf (frequency, 1.0f, 44100.0f), 5000.0, 44100.0), 0.0, 1e-4);
    }
}

TEST (BiquadDesign, LowCutIsThreeDecibelsDownAtItsCornerWithTwelveDecibelsPerOctaveBelow)
{
    for (const auto corner : { 30.0f, 55.0f, 80.0f })
    {
        const auto lowCut = dsp::designLowCut (corner, 48000.0f);
        // The corner is the half-power point, -3.01 dB. The eighth and sixteenth of the corner are
        // an octave apart (3.75 and 1.875 Hz for 30 Hz), and a 12 dB difference between them shows
        // a second-order slope.
        EXPECT_NEAR (designedGainDb (lowCut, corner, 48000.0), -3.01, 0.02);
        EXPECT_NEAR (designedGainDb (lowCut, corner / 8.0, 48000.0) - designedGainDb (lowCut, corner / 16.0, 48000.0),
                     12.0,
                     0.1);
        EXPECT_NEAR (designedGainDb (lowCut, 1000.0, 48000.0), 0.0, 0.01);
    }
}

TEST (BiquadDesign, FrequenciesBelowTwoHertzAreDesignedAtTwoAndAZeroA0GivesSilence)
{
    // Exact equality of the coefficients for 0 Hz and 2 Hz shows that frequencies below 2 Hz are
    // raised to 2 before the design.
    const auto atZero = dsp::designPeak (0.0f, 1.0f, 2.0f, 48000.0f);
    const auto atTwo = dsp::designPeak (2.0f, 1.0f, 2.0f, 48000.0f);
    EXPECT_EQ (atZero.b0, atTwo.b0);
    EXPECT_EQ (atZero.a2, atTwo.a2);

    // The fourth of the six values is the a0 the test name refers to. With it at zero, all five
    // outputs must be exactly zero, so the filter outputs silence.
    const auto silent = dsp::normalise ({ 1.0f, 2.0f, 3.0f, 0.0f, 4.0f, 5.0f });
    for (const auto value : { silent.b0, silent.b1, silent.b2, silent.a1, silent.a2 })
        EXPECT_EQ (value, 0.0f);
}

TEST (BiquadDesign, AirShelfAtSixteenKilohertzIsAStableShelfAt44k1)
{
    for (const auto factor : { 1, 8 })
    {
        // 16 kHz is about 0.36 of 44.1 kHz, close to the 22.05 kHz Nyquist limit; at 8x the rate
        // is 352.8 kHz. Both must stay stable, and both must leave 30 Hz within 0.05 dB of
        // unchanged.
        const auto shelf = dsp::designAirShelf (16000.0f, gainOf (10.0f), 44100.0f * (float) factor);
        // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
        EXPECT_LT (std::abs (shelf.a2), 1.0f);
        EXPECT_LT (std::abs (shelf.a1), 1.0f + shelf.a2);
        EXPECT_NEAR (designedGainDb (shelf, 30.0, 44100.0 * factor), 0.0, 0.05);
    }
}
