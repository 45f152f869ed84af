// The path every gain, glide and fade follows: it arrives on its target exactly, never turns a
// corner (not even when the target moves mid-way), and keeps its course in time at another rate.
#include "dsp/SmoothRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<double> steps (dsp::SmoothRamp<double>& ramp, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back (ramp.getNextValue());
    return values;
}
} // namespace

TEST (SmoothRamp, ArrivesExactlyOnItsTargetAfterItsLengthAndNotBefore)
{
    struct Case
    {
        double rate, seconds, from, to;
        int length;
    };
    const Case cases[] = {
        { 48000.0, 0.02, 0.0, 1.0, 960 },
        { 44100.0, 0.02, 1.0, 0.251188643150958, 882 },
        { 1536000.0, 0.01, -3.0, 7.0, 15360 },
        { 100.0, 0.001, 2.0, 5.0, 1 }, // shorter than a sample: one step
    };
    for (const auto& c : cases)
    {
        dsp::SmoothRamp<double> ramp;
        ramp.reset (c.rate, c.seconds);
        ramp.setCurrentAndTargetValue (c.from);
        ramp.setTargetValue (c.to);
        const auto values = steps (ramp, c.length);
        EXPECT_EQ (values.back(), c.to) << c.rate;
        EXPECT_FALSE (ramp.isSmoothing());
        if (c.length > 1)
        {
            EXPECT_NE (values[values.size() - 2], c.to) << c.rate;
            // Halfway there at half the time, the S-shaped path's middle.
            EXPECT_NEAR (values[(size_t) c.length / 2 - 1], (c.from + c.to) / 2.0, std::abs (c.to - c.from) * 1e-2);
        }
    }
}

TEST (SmoothRamp, ANewTargetMidWayKeepsTheSpeedItHad)
{
    // Retargeted a third of the way, and again a little later the other way, as automation does:
    // the speed (the step from one sample to the next) changes by no more than the path's own
    // curvature allows at any sample, so there is no corner.
    dsp::SmoothRamp<double> ramp;
    ramp.reset (48000.0, 0.02);
    ramp.setCurrentAndTargetValue (0.0);
    ramp.setTargetValue (1.0);
    auto values = steps (ramp, 320);
    ramp.setTargetValue (2.0);
    const auto more = steps (ramp, 200);
    values.insert (values.end(), more.begin(), more.end());
    ramp.setTargetValue (-1.0);
    const auto back = steps (ramp, 1000);
    values.insert (values.end(), back.begin(), back.end());

    double largestSpeedChange = 0.0;
    for (size_t i = 2; i < values.size(); ++i)
        largestSpeedChange =
            std::max (largestSpeedChange, std::abs ((values[i] - values[i - 1]) - (values[i - 1] - values[i - 2])));
    // The path bends by 2e-5 a sample at the sharpest here; a linear ramp of the same size would
    // change its speed by 1/960 at its corners.
    EXPECT_LT (largestSpeedChange, 3e-5);
    EXPECT_EQ (values.back(), -1.0);
}

TEST (SmoothRamp, AnotherRateKeepsTheCourseInTime)
{
    dsp::SmoothRamp<double> slow, fast;
    for (auto* ramp : { &slow, &fast })
    {
        ramp->reset (48000.0, 0.02);
        ramp->setCurrentAndTargetValue (0.0);
        ramp->setTargetValue (1.0);
    }
    steps (slow, 240);
    steps (fast, 240);
    fast.changeRate (8 * 48000.0, 0.02);
    // 5 ms later on each: 240 samples at the old rate, 1920 at the new.
    const auto atOldRate = steps (slow, 240).back();
    const auto atNewRate = steps (fast, 1920).back();
    EXPECT_NEAR (atOldRate, atNewRate, 1e-9);
    EXPECT_EQ (steps (fast, 3840).back(), 1.0);
}
