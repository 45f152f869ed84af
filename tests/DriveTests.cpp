/*
 * Checks the drive curves from several sides: exact values against a printed table, bit-for-bit
 * agreement of the scalar curve with `referenceDrive`, the eight-lane AVX2 path against the exact
 * four-lane path, the fast precision against the exact one, block processing of every length, and
 * the shape of each curve (odd, non-decreasing, below its ceiling). Every test builds its curves
 * only through `typeA` and `typeB`, and sweeps the same four amounts or the same input range so
 * failures can be compared across tests.
 */
#include "ReferenceChain.h"
#include "dsp/Drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr auto fast = dsp::DriveCurve::Precision::fast;
} // namespace

TEST (Drive, ReproducesTheReferenceCurveTable)
{
    struct Row
    {
        float x;
        float typeA, typeB1, typeB15, typeB2;
    };
    const Row rows[] = {
        { 0.1f, 0.105752f, 0.126902f, 0.125238f, 0.121119f },      { 0.5f, 0.491945f, 0.590334f, 0.477693f, 0.352416f },
        { 1.0f, 0.833333f, 1.000000f, 0.652222f, 0.422021f },      { 2.0f, 1.174721f, 1.409666f, 0.765148f, 0.460417f },
        { -1.0f, -0.833333f, -1.000000f, -0.652222f, -0.422021f },
    };
    // The table is printed to six decimals, so a correct curve can differ from a row by up to half
    // a unit in the sixth place (0.5e-6); the extra 1e-7 leaves room for float rounding in the
    // curve itself.
    constexpr float printedHalfDigit = 0.5e-6f + 1e-7f;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.x);
        // The type A rows carry one column for every amount, so this loop also checks that amounts
        // from 1.0 to 2.0 give the same type A values at these inputs.
        for (const auto amount : { 1.0f, 1.37f, 1.5f, 2.0f })
        {
            const auto curve = dsp::DriveCurve::typeA (amount);
            EXPECT_NEAR (curve (row.x), row.typeA, printedHalfDigit);
            // The fast path works on a vector, so the input is broadcast with `splat` and only
            // lane 0 is compared.
            EXPECT_NEAR (curve.process<fast> (dsp::splat (row.x))[0], row.typeA, printedHalfDigit);
        }
        EXPECT_NEAR (dsp::DriveCurve::typeB (1.0f) (row.x), row.typeB1, printedHalfDigit);
        EXPECT_NEAR (dsp::DriveCurve::typeB (1.5f) (row.x), row.typeB15, printedHalfDigit);
        EXPECT_NEAR (dsp::DriveCurve::typeB (2.0f) (row.x), row.typeB2, printedHalfDigit);
        EXPECT_NEAR (
            dsp::DriveCurve::typeB (1.5f).process<fast> (dsp::splat (row.x))[0], row.typeB15, printedHalfDigit);
    }
}

TEST (Drive, TakesTheScalarCurvesStepsBitForBit)
{
    for (const auto typeB : { false, true })
        for (const auto amount : { 1.0f, 1.37f, 2.0f, 3.9f })
        {
            const auto curve = typeB ? dsp::DriveCurve::typeB (amount) : dsp::DriveCurve::typeA (amount);
            // Stepping by 0.0013 from -40 gives about 61,500 inputs; the float sum drifts off
            // exact multiples of the step, which only spreads the inputs further. ASSERT stops at
            // the first mismatch rather than flooding the log.
            for (auto x = -40.0f; x <= 40.0f; x += 0.0013f)
                ASSERT_EQ (curve (x), referenceDrive (x, typeB, amount))
                    << "x " << x << (typeB ? " type B" : " type A");
        }
}

TEST (Drive, TheEightLanePathTakesTheFourLanePathsStepsBitForBit)
{
    if (!dsp::cpu::hasAvx2())
        GTEST_SKIP() << "this processor has no AVX2, so the eight-lane path never runs";

    // Every 997th bit pattern covers both signs, every exponent, infinities and NaNs; a few
    // specials more, and a length that leaves the four-lane path a remainder.
    std::vector<float> input;
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 997)
    {
        const auto pattern = static_cast<std::uint32_t> (bits);
        float x;
        std::memcpy (&x, &pattern, sizeof (x));
        input.push_back (x);
    }
    for (const auto special : { 0.0f,
                                -0.0f,
                                1.0f,
                                -1.0f,
                                std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() })
        input.push_back (special);
    // Rounding down to a multiple of eight and adding five leaves the eight-lane loop a
    // five-sample tail, which the four-lane loop in turn splits into one step and one sample.
    input.resize (input.size() / 8 * 8 + 5);

    std::vector<float> four (input.size()), eight (input.size());
    for (const auto typeB : { false, true })
        for (const auto amount : { 1.0f, 1.37f, 2.0f, 3.9f })
        {
            const auto curve = typeB ? dsp::DriveCurve::typeB (amount) : dsp::DriveCurve::typeA (amount);
            curve.processFourAtATime<dsp::DriveCurve::Precision::exact> (input.data(), four.data(), input.size());
            curve.processExactEightAtATime (input.data(), eight.data(), input.size());
            // memcmp compares raw bits, so NaN payloads and the sign of zero must match too, which
            // `==` on floats would not check.
            EXPECT_EQ (std::memcmp (four.data(), eight.data(), four.size() * sizeof (float)), 0)
                << (typeB ? "type B, amount " : "type A, amount ") << amount;
        }
}

TEST (Drive, TheFastCurveStaysWithinAMillionthOfTheExactOne)
{
    for (const auto typeB : { false, true })
        for (const auto amount : { 1.0f, 1.37f, 2.0f, 3.9f })
        {
            const auto curve = typeB ? dsp::DriveCurve::typeB (amount) : dsp::DriveCurve::typeA (amount);
            for (auto x = -40.0f; x <= 40.0f; x += 0.0013f)
                ASSERT_NEAR (curve.process<fast> (dsp::splat (x))[0], curve (x), 1e-6f)
                    << "x " << x << (typeB ? " type B" : " type A");
        }
}

TEST (Drive, BlocksOfAnyLengthTakeEverySampleThroughTheCurve)
{
    for (const auto typeB : { false, true })
    {
        const auto curve = typeB ? dsp::DriveCurve::typeB (1.5f) : dsp::DriveCurve::typeA (1.5f);
        // Lengths around the four-sample step, the tail on its own included; one sample past the
        // end shows nothing is written beyond it.
        for (const size_t length : { 0u, 1u, 3u, 4u, 5u, 7u, 8u, 13u })
        {
            SCOPED_TRACE (testing::Message() << "length " << length << (typeB ? " type B" : " type A"));
            std::vector<float> input (length + 1), output (length + 1, 42.0f);
            for (size_t i = 0; i < input.size(); ++i)
                input[i] = -2.0f + 0.37f * (float) i;
            curve.process (input.data(), output.data(), length);
            for (size_t i = 0; i < length; ++i)
                EXPECT_EQ (output[i], referenceDrive (input[i], typeB, 1.5f)) << "sample " << i;
            EXPECT_EQ (output[length], 42.0f);

            std::vector<float> fastOutput (length + 1, 42.0f);
            curve.process<fast> (input.data(), fastOutput.data(), length);
            for (size_t i = 0; i < length; ++i)
                EXPECT_NEAR (fastOutput[i], output[i], 1e-6f) << "sample " << i;
            EXPECT_EQ (fastOutput[length], 42.0f);

            // The same call with input and output as one buffer must give the same samples as the
            // separate-buffer call, so the curve may read and write in place.
            curve.process (input.data(), input.data(), length);
            EXPECT_TRUE (std::equal (input.begin(), input.begin() + (long) length, output.begin()));
        }
    }
}

TEST (Drive, CurvesAreOddMonotonicAndBoundedByTheirCeilings)
{
    struct Curve
    {
        const char* name;
        dsp::DriveCurve curve;
        float smallSignalGain, ceiling;
    };
    const Curve curves[] = {
        { "A", dsp::DriveCurve::typeA (1.6f), 1.0610f, 5.0f / 3.0f },
        { "B d=1", dsp::DriveCurve::typeB (1.0f), 1.2732f, 2.0f },
        { "B d=1.5", dsp::DriveCurve::typeB (1.5f), 1.2732f, 2.0f / 2.25f },
        { "B d=2", dsp::DriveCurve::typeB (2.0f), 1.2732f, 0.5f },
    };
    for (const auto& c : curves)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.curve (0.0f), 0.0f);
        // The slope at 1e-4 stands for the gain at zero; the 1e-4 tolerance keeps the listed
        // four-digit gains usable.
        EXPECT_NEAR (c.curve (1e-4f) / 1e-4f, c.smallSignalGain, 1e-4f);
        // Starting from -1000 and stepping by 0.37 up to 1000 checks exact odd symmetry
        // (`curve(-x) == -curve(x)`), a never-decreasing output and a magnitude strictly under the
        // ceiling at about 5,400 points per curve; for type B the ceiling listed is 2 / d², e.g. 2
        // / 2.25 for d = 1.5.
        auto previous = c.curve (-1000.0f);
        for (auto x = -999.0f; x <= 1000.0f; x += 0.37f)
        {
            const auto y = c.curve (x);
            EXPECT_EQ (c.curve (-x), -y);
            EXPECT_GE (y, previous);
            EXPECT_LT (std::abs (y), c.ceiling);
            previous = y;
        }
    }
}
