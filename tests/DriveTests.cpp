#include "dsp/Drive.h"

#include <gtest/gtest.h>

#include <cmath>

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
    constexpr float printedHalfDigit = 0.5e-6f + 1e-7f;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.x);
        for (const auto amount : { 1.0f, 1.37f, 1.5f, 2.0f })
        {
            const auto curve = dsp::DriveCurve::typeA (amount);
            EXPECT_NEAR (curve (row.x), row.typeA, printedHalfDigit);
            EXPECT_NEAR (
                curve.process<dsp::DriveCurve::Precision::exact> (dsp::StereoSample{ row.x, 0.0f, 0.0f, 0.0f })[0],
                row.typeA,
                printedHalfDigit);
        }
        EXPECT_NEAR (dsp::DriveCurve::typeB (1.0f) (row.x), row.typeB1, printedHalfDigit);
        EXPECT_NEAR (dsp::DriveCurve::typeB (1.5f) (row.x), row.typeB15, printedHalfDigit);
        EXPECT_NEAR (dsp::DriveCurve::typeB (2.0f) (row.x), row.typeB2, printedHalfDigit);
    }
}

TEST (Drive, StaysWithinAMillionthOfTheStandardArctangentCurve)
{
    for (const auto typeB : { false, true })
        for (const auto amount : { 1.0f, 1.37f, 2.0f })
        {
            const auto curve = typeB ? dsp::DriveCurve::typeB (amount) : dsp::DriveCurve::typeA (amount);
            const auto k = amount * amount;
            for (auto x = -40.0f; x <= 40.0f; x += 0.0013f)
            {
                const auto exact = typeB
                                       ? (float) ((double) (std::atan (x * k) * dsp::DriveCurve::twoOverPi) / (0.5 * k))
                                       : (float) ((double) (float) ((double) std::atan (x) * (2.0 * amount) *
                                                                    (double) dsp::DriveCurve::twoOverPi) /
                                                  (1.2 * amount));
                ASSERT_NEAR (curve (x), exact, 1e-6f) << "x " << x << (typeB ? " type B" : " type A");
            }
        }
}

TEST (Drive, DrivesBothLanesAndReturnsZerosAbove)
{
    const auto curve = dsp::DriveCurve::typeB (1.5f);
    const auto out = curve.process (dsp::StereoSample{ 0.5f, -2.0f, 7.0f, 9.0f });
    EXPECT_EQ (out[0], curve (0.5f));
    EXPECT_EQ (out[1], curve (-2.0f));
    EXPECT_EQ (out[2], 0.0f);
    EXPECT_EQ (out[3], 0.0f);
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
        EXPECT_NEAR (c.curve (1e-4f) / 1e-4f, c.smallSignalGain, 1e-4f);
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
