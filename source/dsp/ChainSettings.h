#pragma once

namespace dsp
{
// One block's worth of parameter values, in their plain units.
struct ChainSettings
{
    struct Band
    {
        float frequency = 1000.0f;
        float q = 0.2f;
        float gainDb = 0.0f;
        bool on = true;
    };

    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    float mixPercent = 100.0f;

    bool lowCutOn = false;
    float lowCutFrequency = 30.0f;
    Band low{ 50.0f, 0.2f, 0.0f, true };
    Band mid{ 100.0f, 0.2f, 0.0f, true };
    Band high{ 1000.0f, 0.2f, 0.0f, true };
    Band air{ 8000.0f, 0.9f, 0.0f, true }; // the air shelf's Q is fixed; `q` is not used

    bool driveOn = false;
    bool drivePostEq = true;
    bool driveTypeB = false;
    float driveAmount = 1.0f;

    int oversamplingIndex = 0; // 0 to 3: factor 1, 2, 4 or 8

    bool bypassed = false; // the power switch off, or the host's bypass on
};
} // namespace dsp
