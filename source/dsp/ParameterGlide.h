#pragma once

#include "ChainSettings.h"
#include "SmoothRamp.h"

#include <array>
#include <cmath>

namespace dsp
{
// The filters' and the drive's continuous settings on their way to the knobs' values. A new value
// is reached along a smooth path over `glideSeconds` instead of at once: frequencies travel in
// octaves, gains in decibels and Qs in their logarithm, so that every point on the way is an
// ordinary setting of the knobs and every filter designed from it a proper, stable one. Once
// there, the values are the knobs' own floats, so a setting held still designs exactly what it
// always did.
class ParameterGlide
{
public:
    static constexpr double glideSeconds = 0.02;

    // Counts the glides in host samples. The values jump to their targets.
    void prepare (double hostSampleRate) noexcept
    {
        for (auto& glide : glides)
            glide.ramp.reset (hostSampleRate, glideSeconds);
    }

    // Jumps to the settings' values.
    void snapTo (const ChainSettings& settings) noexcept
    {
        forEachValue (settings,
                      [this] (size_t index, float value)
                      {
                          auto& glide = glides[index];
                          glide.target = value;
                          glide.ramp.setCurrentAndTargetValue (toPath (index, value));
                      });
    }

    // Sets out for the settings' values; true when any of them is new.
    bool setTargets (const ChainSettings& settings) noexcept
    {
        bool changed = false;
        forEachValue (settings,
                      [this, &changed] (size_t index, float value)
                      {
                          auto& glide = glides[index];
                          if (value == glide.target)
                              return;
                          changed = true;
                          glide.target = value;
                          glide.ramp.setTargetValue (toPath (index, value));
                      });
        return changed;
    }

    bool isGliding() const noexcept
    {
        for (const auto& glide : glides)
            if (glide.ramp.isSmoothing())
                return true;
        return false;
    }

    void advance (int hostSamples) noexcept
    {
        for (auto& glide : glides)
            glide.ramp.skip (hostSamples);
    }

    // `settings` with the continuous values where the glides are now.
    ChainSettings current (ChainSettings settings) const noexcept
    {
        forEachValue (settings,
                      [this] (size_t index, float& value)
                      {
                          const auto& glide = glides[index];
                          value =
                              glide.ramp.isSmoothing() ? fromPath (index, glide.ramp.getCurrentValue()) : glide.target;
                      });
        return settings;
    }

private:
    enum class Scale
    {
        octaves,
        decibels,
        logarithm,
        linear
    };

    struct Glide
    {
        float target = 0.0f;
        SmoothRamp<double> ramp;
    };

    // Calls function (index, value) for every continuous setting of the filters and the drive,
    // in the order of `scales`.
    template <typename Settings, typename Function> static void forEachValue (Settings& s, Function&& function)
    {
        size_t index = 0;
        function (index++, s.lowCutFrequency);
        for (auto* band : { &s.low, &s.mid, &s.high })
        {
            function (index++, band->frequency);
            function (index++, band->q);
            function (index++, band->gainDb);
        }
        function (index++, s.air.frequency);
        function (index++, s.air.gainDb);
        function (index++, s.driveAmount);
    }

    static constexpr size_t numGlides = 13;
    static constexpr std::array<Scale, numGlides> scales{
        Scale::octaves,                                    // low cut
        Scale::octaves, Scale::logarithm, Scale::decibels, // low band
        Scale::octaves, Scale::logarithm, Scale::decibels, // mid band
        Scale::octaves, Scale::logarithm, Scale::decibels, // high band
        Scale::octaves, Scale::decibels,                   // air band
        Scale::linear                                      // drive amount
    };

    static double toPath (size_t index, float value) noexcept
    {
        switch (scales[index])
        {
            case Scale::octaves:
                return std::log2 (static_cast<double> (value));
            case Scale::logarithm:
                return std::log (static_cast<double> (value));
            case Scale::decibels:
            case Scale::linear:
                break;
        }
        return static_cast<double> (value);
    }

    static float fromPath (size_t index, double position) noexcept
    {
        switch (scales[index])
        {
            case Scale::octaves:
                return static_cast<float> (std::exp2 (position));
            case Scale::logarithm:
                return static_cast<float> (std::exp (position));
            case Scale::decibels:
            case Scale::linear:
                break;
        }
        return static_cast<float> (position);
    }

    std::array<Glide, numGlides> glides;
};
} // namespace dsp
