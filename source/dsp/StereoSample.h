#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dsp
{
// Left and right in one SSE/NEON register (the upper two lanes ride along as zeros); stateless
// stages such as the drive fill all four lanes with consecutive samples of one channel.
// Element-wise IEEE arithmetic, so each lane computes exactly what the scalar code would.
using StereoSample = float __attribute__ ((vector_size (16)));
using LaneMask = std::int32_t __attribute__ ((vector_size (16)));

// Eight samples of one channel in one AVX register, for stateless stages on processors that
// have it; see DriveCurve.
using EightSamples = float __attribute__ ((vector_size (32)));

// A vector of any width with every lane set to `value`. (Written out for four lanes and filled
// lane by lane for more, as GCC builds the fastest code from either.)
template <typename Vector, typename Scalar>
__attribute__ ((always_inline)) inline Vector broadcast (Scalar value) noexcept
{
    constexpr auto numLanes = sizeof (Vector) / sizeof (Scalar);
    if constexpr (numLanes == 4)
    {
        return Vector{ value, value, value, value };
    }
    else
    {
        Vector lanes{};
        for (size_t lane = 0; lane < numLanes; ++lane)
            lanes[lane] = value;
        return lanes;
    }
}

inline StereoSample splat (float value) noexcept
{
    return broadcast<StereoSample> (value);
}

inline LaneMask splatMask (std::int32_t value) noexcept
{
    return broadcast<LaneMask> (value);
}

// Per lane: `ifTrue` where the mask is set, else `ifFalse`. Any width, with the mask as the
// lanes' comparison gives it.
template <typename Samples, typename Mask> inline Samples select (Mask mask, Samples ifTrue, Samples ifFalse) noexcept
{
    return (Samples) (((Mask) ifTrue & mask) | ((Mask) ifFalse & ~mask));
}

// The equaliser's filters run in double precision: left and right in one SSE2 register, or two
// filters' left and right in one AVX register.
using StereoDouble = double __attribute__ ((vector_size (16)));
using DoubleQuad = double __attribute__ ((vector_size (32)));
using StereoDoubleMask = std::int64_t __attribute__ ((vector_size (16)));
using DoubleQuadMask = std::int64_t __attribute__ ((vector_size (32)));
using FloatPair = float __attribute__ ((vector_size (8)));

// Lanes 0-1 (left and right) in double precision.
__attribute__ ((always_inline)) inline StereoDouble widen (StereoSample x) noexcept
{
    return __builtin_convertvector(__builtin_shufflevector (x, x, 0, 1), StereoDouble);
}

// Left and right rounded to single precision in lanes 0-1, the upper lanes zero.
__attribute__ ((always_inline)) inline StereoSample narrow (StereoDouble x) noexcept
{
    const auto pair = __builtin_convertvector(x, FloatPair);
    return __builtin_shufflevector (pair, FloatPair{}, 0, 1, 2, 3);
}

// Interleaved left/right frames as one 64-bit unit: a 16-byte load over a pair of 4-byte
// stores, or a pair of 4-byte loads, would stall store forwarding or cost a shuffle.
using FramePair = double __attribute__ ((vector_size (16)));

// One left/right frame in lanes 0-1, the upper lanes zero.
inline StereoSample loadFrame (const float* frame) noexcept
{
    double bits;
    std::memcpy (&bits, frame, sizeof (bits));
    return (StereoSample) FramePair{ bits, 0.0 };
}

// One left/right frame in lanes 0-1 and again in lanes 2-3.
inline StereoSample loadFrameTwice (const float* frame) noexcept
{
    double bits;
    std::memcpy (&bits, frame, sizeof (bits));
    return (StereoSample) FramePair{ bits, bits };
}

// Lanes 0-1 as one left/right frame.
inline void storeFrame (float* frame, StereoSample x) noexcept
{
    const double bits = ((FramePair) x)[0];
    std::memcpy (frame, &bits, sizeof (bits));
}

// True when no lane is infinite or NaN.
inline bool isFinite (StereoSample x) noexcept
{
    // A lane is infinite or NaN when all its exponent bits are set.
    const auto exponentBits = splatMask (0x7f800000);
    const auto nonFinite = (((LaneMask) x & exponentBits) == exponentBits);
    return (nonFinite[0] | nonFinite[1] | nonFinite[2] | nonFinite[3]) == 0;
}

// Runs `function` over `count` samples of one or more channels, four consecutive samples per
// call: output[i] = function (input[i]...) lane by lane. The last call takes the remainder padded
// with zeros, and only the remainder is stored. The output may be one of the inputs.
template <typename Function, typename... Inputs>
void mapQuads (float* output, size_t count, Function&& function, const Inputs*... inputs) noexcept
{
    const auto run = [&] (size_t start, size_t length)
    {
        const auto load = [start, length] (const float* input)
        {
            StereoSample quad{};
            std::memcpy (&quad, input + start, length * sizeof (float));
            return quad;
        };
        const StereoSample result = function (load (inputs)...);
        std::memcpy (output + start, &result, length * sizeof (float));
    };

    size_t start = 0;
    for (; start + 4 <= count; start += 4)
        run (start, 4); // a constant length, so the copies become plain vector moves
    if (start < count)
        run (start, count - start);
}
} // namespace dsp
