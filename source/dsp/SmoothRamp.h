#pragma once

#include <algorithm>
#include <cmath>

namespace dsp
{
// A value on its way to a target over a fixed time, along a cubic (Hermite) path: it leaves with
// the speed it already had and arrives at rest, exactly on the target. A linear ramp starts and
// stops its speed at once, and on a loud low tone those corners are heard as clicks; this path
// has none, also when the target moves again before it arrives, as host automation does on every
// block. It may overshoot a little when a new target lies behind the way it was going.
template <typename Value> class SmoothRamp
{
public:
    // Ramps last floor(sampleRate * seconds) samples, at least one. The value jumps to the target.
    void reset (double sampleRate, double seconds) noexcept
    {
        stepsPerRamp = stepsFor (sampleRate, seconds);
        setCurrentAndTargetValue (target);
    }

    // Counts the path in flight, and later ones, in samples of another rate: the value follows
    // the same course in time.
    void changeRate (double sampleRate, double seconds) noexcept
    {
        const auto newSteps = stepsFor (sampleRate, seconds);
        stepsDone = std::min (
            newSteps, static_cast<int> (std::lround (static_cast<double> (stepsDone) * newSteps / stepsPerRamp)));
        stepsPerRamp = newSteps;
    }

    void setCurrentAndTargetValue (Value value) noexcept
    {
        target = value;
        start = static_cast<double> (value);
        startSlope = 0.0;
        stepsDone = stepsPerRamp;
    }

    // A new target starts a new path from where the value is now, at the speed it has now.
    void setTargetValue (Value newTarget) noexcept
    {
        if (newTarget == target)
            return;
        if (isSmoothing())
        {
            const auto h = progress();
            const auto value = valueAt (h);
            startSlope = slopeAt (h);
            start = value;
        }
        else
        {
            start = static_cast<double> (target);
            startSlope = 0.0;
        }
        target = newTarget;
        stepsDone = 0;
    }

    bool isSmoothing() const noexcept { return stepsDone < stepsPerRamp; }
    Value getTargetValue() const noexcept { return target; }

    Value getCurrentValue() const noexcept
    {
        return isSmoothing() ? static_cast<Value> (valueAt (progress())) : target;
    }

    // Advances one sample and returns the value there.
    Value getNextValue() noexcept
    {
        if (!isSmoothing())
            return target;
        ++stepsDone;
        return getCurrentValue();
    }

    void skip (int numSamples) noexcept { stepsDone = std::min (stepsPerRamp, stepsDone + std::max (0, numSamples)); }

    // How many samples a ramp of `seconds` lasts.
    static int stepsFor (double sampleRate, double seconds) noexcept
    {
        return std::max (1, static_cast<int> (std::floor (sampleRate * seconds)));
    }

private:
    double progress() const noexcept { return static_cast<double> (stepsDone) / static_cast<double> (stepsPerRamp); }

    // The cubic from `start` (leaving with `startSlope`, per whole ramp) to `target` (at rest).
    double valueAt (double h) const noexcept
    {
        const auto rest = 1.0 - h;
        return start + (static_cast<double> (target) - start) * h * h * (3.0 - 2.0 * h) + startSlope * h * rest * rest;
    }

    double slopeAt (double h) const noexcept
    {
        const auto rest = 1.0 - h;
        return 6.0 * (static_cast<double> (target) - start) * h * rest + startSlope * rest * (1.0 - 3.0 * h);
    }

    Value target{};
    double start = 0.0;
    double startSlope = 0.0;
    int stepsPerRamp = 1;
    int stepsDone = 1;
};
} // namespace dsp
