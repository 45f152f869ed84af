#pragma once

#include <cstdint>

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
} // namespace dsp
