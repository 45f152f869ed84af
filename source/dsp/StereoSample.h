#pragma once

#include <cmath>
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

inline StereoSample splat (float value) noexcept
{
    return StereoSample{ value, value, value, value };
}

inline LaneMask splatMask (std::int32_t value) noexcept
{
    return LaneMask{ value, value, value, value };
}

// Per lane: `ifTrue` where the mask is set, else `ifFalse`.
inline StereoSample select (LaneMask mask, StereoSample ifTrue, StereoSample ifFalse) noexcept
{
    return (StereoSample) (((LaneMask) ifTrue & mask) | ((LaneMask) ifFalse & ~mask));
}

// True when no lane is infinite or NaN.
inline bool isFinite (StereoSample x) noexcept
{
    for (int lane = 0; lane < 4; ++lane)
        if (!std::isfinite (x[lane]))
            return false;
    return true;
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
