#pragma once

#include "StereoBiquad.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dsp
{
// A cascade of stereo biquads run as a pipeline, two biquads to a register: the even one of a
// pair in lanes 0-1, the odd one in lanes 2-3. Biquad k works on frame t - k while the first
// one takes frame t, so every register of a step depends only on the previous step and the
// pairs run side by side instead of waiting for each other. Per lane each biquad takes exactly
// StereoBiquad's operations, so the output is the plain cascade's to the bit.
//
// The pipeline fills and drains within each block: in the first and last numStages - 1 steps
// the biquads that have no frame of this block to work on keep their states.
template <int numStages> class BiquadPipeline
{
public:
    static_assert (numStages >= 1);
    static constexpr size_t numPairs = (numStages + 1) / 2;

    BiquadPipeline (const StereoBiquad::Coefficients* const* coefficients, StereoBiquad::State* const* states) noexcept
    {
        const StereoBiquad::Coefficients none;
        StereoBiquad::State unused;
        for (size_t pair = 0; pair < numPairs; ++pair)
        {
            const auto& even = *coefficients[2 * pair];
            const auto& odd = 2 * pair + 1 < numStages ? *coefficients[2 * pair + 1] : none;
            pairCoefficients[pair] = PairCoefficients{ joinLow (even.b0, odd.b0),
                                                       joinLow (even.b1, odd.b1),
                                                       joinLow (even.b2, odd.b2),
                                                       joinLow (even.a1, odd.a1),
                                                       joinLow (even.a2, odd.a2) };
            const auto& evenState = *states[2 * pair];
            const auto& oddState = 2 * pair + 1 < numStages ? *states[2 * pair + 1] : unused;
            pairStates[pair] = PairState{ joinLow (evenState.s1, oddState.s1), joinLow (evenState.s2, oddState.s2) };
        }
    }

    // Hands the states back to the biquads they came from.
    void storeStates (StereoBiquad::State* const* states) const noexcept
    {
        const auto zero = StereoSample{};
        for (size_t pair = 0; pair < numPairs; ++pair)
        {
            const auto& joined = pairStates[pair];
            *states[2 * pair] = { __builtin_shufflevector (joined.s1, zero, 0, 1, 4, 5),
                                  __builtin_shufflevector (joined.s2, zero, 0, 1, 4, 5) };
            if (2 * pair + 1 < numStages)
                *states[2 * pair + 1] = { __builtin_shufflevector (joined.s1, zero, 2, 3, 4, 5),
                                          __builtin_shufflevector (joined.s2, zero, 2, 3, 4, 5) };
        }
    }

    // Runs `numFrames` frames through the cascade: input (i) gives frame i (left and right in
    // lanes 0-1), output (i, y) takes the cascade's frame i. Both go in order, and a frame is
    // asked for before its own output is handed over, so the output may overwrite the input.
    template <typename Input, typename Output> void process (size_t numFrames, Input&& input, Output&& output) noexcept
    {
        constexpr auto depth = static_cast<size_t> (numStages - 1);
        const auto numSteps = numFrames + depth;
        std::array<StereoSample, numPairs> outputs{};
        size_t step = 0;
        for (; step < numSteps && step < depth; ++step)
            advance<true> (step, numFrames, step < numFrames ? input (step) : StereoSample{}, outputs);
        for (; step < numFrames; ++step)
        {
            advance<false> (step, numFrames, input (step), outputs);
            output (step - depth, lastOutput (outputs));
        }
        for (; step < numSteps; ++step)
        {
            advance<true> (step, numFrames, StereoSample{}, outputs);
            output (step - depth, lastOutput (outputs));
        }
    }

private:
    struct PairCoefficients
    {
        StereoSample b0, b1, b2, a1, a2;
    };

    struct PairState
    {
        StereoSample s1, s2;
    };

    // Lanes 0-1 of `low` below lanes 0-1 of `high`.
    static StereoSample joinLow (StereoSample low, StereoSample high) noexcept
    {
        return __builtin_shufflevector (low, high, 0, 1, 4, 5);
    }

    static StereoSample lastOutput (const std::array<StereoSample, numPairs>& outputs) noexcept
    {
        const auto last = outputs[numPairs - 1];
        if constexpr (numStages % 2 == 0)
            return __builtin_shufflevector (last, StereoSample{}, 2, 3, 4, 5);
        else
            return __builtin_shufflevector (last, StereoSample{}, 0, 1, 4, 5);
    }

    // One step: every pair takes its input from the previous step's outputs.
    template <bool atBlockEdge>
    void
    advance (size_t step, size_t numFrames, StereoSample frame, std::array<StereoSample, numPairs>& outputs) noexcept
    {
        std::array<StereoSample, numPairs> inputs;
        inputs[0] = __builtin_shufflevector (frame, outputs[0], 0, 1, 4, 5);
        for (size_t pair = 1; pair < numPairs; ++pair)
            inputs[pair] = __builtin_shufflevector (outputs[pair - 1], outputs[pair], 2, 3, 4, 5);

        for (size_t pair = 0; pair < numPairs; ++pair)
        {
            const auto& c = pairCoefficients[pair];
            auto& state = pairStates[pair];
            const auto x = inputs[pair];
            const auto y = (c.b0 * x) + state.s1;
            const PairState next{ (c.b1 * x) - (c.a1 * y) + state.s2, (c.b2 * x) - (c.a2 * y) };
            if constexpr (atBlockEdge)
            {
                // Biquad k works on frame step - k; only those with a frame of this block move on.
                const auto stage = splatMask ((std::int32_t) (2 * pair)) + LaneMask{ 0, 0, 1, 1 };
                const auto frameIndex = splatMask ((std::int32_t) step) - stage;
                const LaneMask working = (frameIndex >= 0) & (frameIndex < splatMask ((std::int32_t) numFrames));
                state = { select (working, next.s1, state.s1), select (working, next.s2, state.s2) };
            }
            else
            {
                state = next;
            }
            outputs[pair] = y;
        }
    }

    std::array<PairCoefficients, numPairs> pairCoefficients;
    std::array<PairState, numPairs> pairStates;
};
} // namespace dsp
