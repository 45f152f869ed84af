#pragma once

#include "StereoBiquad.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dsp
{
// A cascade of stereo biquads run as a pipeline. Biquad k works on frame t - k while the first
// one takes frame t, so every register of a step depends only on the previous step and the
// biquads run side by side instead of waiting for each other. `Lanes` holds one biquad's left
// and right (StereoDouble, SSE2) or two biquads' (DoubleQuad, AVX: the even one of a pair in
// lanes 0-1, the odd one in lanes 2-3). Per lane each biquad takes exactly StereoBiquad's
// operations, so the output is the plain cascade's to the bit with either width.
//
// The pipeline fills and drains within each block: in the first and last numStages - 1 steps
// the biquads that have no frame of this block to work on keep their states.
//
// A `gliding` pipeline moves every biquad's coefficients along a straight line from one design to
// the next, frame by frame: frame n after the design takes coefficients + n * steps. Any point on
// the line between two stable designs is a stable filter, since the biquads' stable coefficients
// (|a2| < 1, |a1| < 1 + a2) form a convex triangle.
//
// Everything here is inlined into its caller, so that a caller built for AVX runs it with AVX.
template <typename Lanes, int numStages, bool gliding = false> class BiquadPipeline
{
public:
    static_assert (numStages >= 1);
    static constexpr size_t biquadsPerGroup = sizeof (Lanes) / sizeof (StereoDouble);
    static_assert (biquadsPerGroup == 1 || biquadsPerGroup == 2);
    static constexpr size_t numGroups = (numStages + biquadsPerGroup - 1) / biquadsPerGroup;

    // `steps` and `framesSinceDesign` only for a gliding pipeline: the coefficients' change per
    // frame, and how many frames after their design the first one of the next block is.
    __attribute__ ((always_inline)) BiquadPipeline (const StereoBiquad::Coefficients* const* coefficients,
                                                    StereoBiquad::State* const* states,
                                                    const StereoBiquad::Coefficients* const* steps = nullptr,
                                                    size_t framesSinceDesign = 0) noexcept
    {
        const StereoBiquad::State unused;
        for (size_t group = 0; group < numGroups; ++group)
        {
            const auto first = biquadsPerGroup * group;
            groupCoefficients[group] = pack (coefficients, first);
            const auto& s = *states[first];
            if constexpr (biquadsPerGroup == 1)
            {
                groupStates[group] = { s.s1, s.s2 };
            }
            else
            {
                const auto& t = first + 1 < numStages ? *states[first + 1] : unused;
                groupStates[group] = { join (s.s1, t.s1), join (s.s2, t.s2) };
            }
            if constexpr (gliding)
            {
                groupSteps[group] = pack (steps, first);
                for (size_t lane = 0; lane < sizeof (Lanes) / sizeof (double); ++lane)
                    laneFrameOffsets[group][lane] =
                        static_cast<double> (framesSinceDesign) - static_cast<double> (first + lane / 2);
            }
        }
    }

    // Hands the states back to the biquads they came from.
    __attribute__ ((always_inline)) void storeStates (StereoBiquad::State* const* states) const noexcept
    {
        for (size_t group = 0; group < numGroups; ++group)
        {
            const auto& joined = groupStates[group];
            const auto first = biquadsPerGroup * group;
            if constexpr (biquadsPerGroup == 1)
            {
                *states[first] = { joined.s1, joined.s2 };
            }
            else
            {
                *states[first] = { lowHalf (joined.s1), lowHalf (joined.s2) };
                if (first + 1 < numStages)
                    *states[first + 1] = { highHalf (joined.s1), highHalf (joined.s2) };
            }
        }
    }

    // Runs `numFrames` frames through the cascade: input (i) gives frame i (left and right in
    // lanes 0-1), output (i, y) takes the cascade's frame i. Both go in order, and a frame is
    // asked for before its own output is handed over, so the output may overwrite the input.
    // Frames are widened to double on the way in and rounded to float once on the way out.
    template <typename Input, typename Output>
    __attribute__ ((always_inline)) void process (size_t numFrames, Input&& input, Output&& output) noexcept
    {
        constexpr auto depth = static_cast<size_t> (numStages - 1);
        const auto numSteps = numFrames + depth;
        std::array<Lanes, numGroups> outputs{};
        size_t step = 0;
        for (; step < numSteps && step < depth; ++step)
            advance<true> (step, numFrames, step < numFrames ? widen (input (step)) : StereoDouble{}, outputs);
        for (; step < numFrames; ++step)
        {
            advance<false> (step, numFrames, widen (input (step)), outputs);
            output (step - depth, narrow (lastOutput (outputs)));
        }
        for (; step < numSteps; ++step)
        {
            advance<true> (step, numFrames, StereoDouble{}, outputs);
            output (step - depth, narrow (lastOutput (outputs)));
        }
    }

private:
    using Mask = std::conditional_t<biquadsPerGroup == 1, StereoDoubleMask, DoubleQuadMask>;

    struct GroupCoefficients
    {
        Lanes b0, b1, b2, a1, a2;
    };

    struct GroupState
    {
        Lanes s1, s2;
    };

    // The coefficients of biquads first and first + 1 (if the group holds two), in their lanes.
    __attribute__ ((always_inline)) static GroupCoefficients pack (const StereoBiquad::Coefficients* const* sets,
                                                                   size_t first) noexcept
    {
        const auto& c = *sets[first];
        if constexpr (biquadsPerGroup == 1)
        {
            return { c.b0, c.b1, c.b2, c.a1, c.a2 };
        }
        else
        {
            const StereoBiquad::Coefficients none;
            const auto& d = first + 1 < numStages ? *sets[first + 1] : none;
            return { join (c.b0, d.b0), join (c.b1, d.b1), join (c.b2, d.b2), join (c.a1, d.a1), join (c.a2, d.a2) };
        }
    }

    // The coefficients a gliding group works with at `step`: each biquad those of the frame it
    // takes.
    __attribute__ ((always_inline)) GroupCoefficients coefficientsAt (size_t group, size_t step) const noexcept
    {
        const auto& base = groupCoefficients[group];
        const auto& perFrame = groupSteps[group];
        const auto frame = broadcast<Lanes> (static_cast<double> (step)) + laneFrameOffsets[group];
        return { base.b0 + perFrame.b0 * frame,
                 base.b1 + perFrame.b1 * frame,
                 base.b2 + perFrame.b2 * frame,
                 base.a1 + perFrame.a1 * frame,
                 base.a2 + perFrame.a2 * frame };
    }

    // `low` in lanes 0-1, `high` in lanes 2-3.
    __attribute__ ((always_inline)) static Lanes join (StereoDouble low, StereoDouble high) noexcept
    {
        return __builtin_shufflevector (low, high, 0, 1, 2, 3);
    }

    __attribute__ ((always_inline)) static StereoDouble lowHalf (Lanes x) noexcept
    {
        return __builtin_shufflevector (x, x, 0, 1);
    }

    __attribute__ ((always_inline)) static StereoDouble highHalf (Lanes x) noexcept
    {
        return __builtin_shufflevector (x, x, 2, 3);
    }

    __attribute__ ((always_inline)) static StereoDouble
    lastOutput (const std::array<Lanes, numGroups>& outputs) noexcept
    {
        const auto last = outputs[numGroups - 1];
        if constexpr (biquadsPerGroup == 1)
            return last;
        else if constexpr (numStages % 2 == 0)
            return highHalf (last);
        else
            return lowHalf (last);
    }

    // What each group takes this step: the first biquad the new frame, every other one the
    // output of the biquad before it from the previous step.
    __attribute__ ((always_inline)) static std::array<Lanes, numGroups>
    groupInputs (StereoDouble frame, const std::array<Lanes, numGroups>& outputs) noexcept
    {
        std::array<Lanes, numGroups> inputs;
        if constexpr (biquadsPerGroup == 1)
        {
            inputs[0] = frame;
            for (size_t group = 1; group < numGroups; ++group)
                inputs[group] = outputs[group - 1];
        }
        else
        {
            inputs[0] = join (frame, lowHalf (outputs[0]));
            for (size_t group = 1; group < numGroups; ++group)
                inputs[group] = join (highHalf (outputs[group - 1]), lowHalf (outputs[group]));
        }
        return inputs;
    }

    // Lanes whose biquad has a frame of this block to work on at `step`.
    __attribute__ ((always_inline)) static Mask working (size_t group, size_t step, size_t numFrames) noexcept
    {
        Mask mask{};
        for (size_t lane = 0; lane < sizeof (Lanes) / sizeof (double); ++lane)
        {
            const auto stage = biquadsPerGroup * group + lane / 2;
            mask[lane] = step >= stage && step - stage < numFrames ? -1 : 0;
        }
        return mask;
    }

    // One step: every group takes its input from the previous step's outputs.
    template <bool atBlockEdge>
    __attribute__ ((always_inline)) void
    advance (size_t step, size_t numFrames, StereoDouble frame, std::array<Lanes, numGroups>& outputs) noexcept
    {
        const auto inputs = groupInputs (frame, outputs);
        for (size_t group = 0; group < numGroups; ++group)
        {
            [[maybe_unused]] GroupCoefficients moved;
            if constexpr (gliding)
                moved = coefficientsAt (group, step);
            const auto& c = gliding ? moved : groupCoefficients[group];
            auto& state = groupStates[group];
            const auto x = inputs[group];
            const auto y = (c.b0 * x) + state.s1;
            const GroupState next{ (c.b1 * x) - (c.a1 * y) + state.s2, (c.b2 * x) - (c.a2 * y) };
            if constexpr (atBlockEdge)
            {
                const auto mask = working (group, step, numFrames);
                state = { select (mask, next.s1, state.s1), select (mask, next.s2, state.s2) };
            }
            else
            {
                state = next;
            }
            outputs[group] = y;
        }
    }

    std::array<GroupCoefficients, numGroups> groupCoefficients;
    std::array<GroupState, numGroups> groupStates;
    // Only a gliding pipeline has these; a pipeline held still carries an empty struct instead.
    struct Unused
    {
    };
    std::conditional_t<gliding, std::array<GroupCoefficients, numGroups>, Unused> groupSteps;
    // Per lane: the frame (counted from the design) that lane's biquad takes at step 0.
    std::conditional_t<gliding, std::array<Lanes, numGroups>, Unused> laneFrameOffsets;
};
} // namespace dsp
