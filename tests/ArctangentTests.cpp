/*
 * Checks the vector arctangent against the C library's atan bit for bit: inputs are taken at a
 * fixed stride through all bit patterns, around each reduction boundary, and at special values.
 * Both comparisons require glibc. A disabled test walks every float, and the fast variant is held
 * to an absolute error bound. The shared helper reads inputs four at a time, so every list is
 * padded to a multiple of four.
 */
#include "dsp/Arctangent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Copies the bits with memcpy, which reinterprets them without breaking aliasing rules.
float fromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

std::uint32_t toBits (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// Compares four lanes at a time with the C library, NaN matching any NaN.
void expectLibraryResults (const std::vector<float>& inputs)
{
    // Any trailing inputs short of a full group of four are never compared, which is why callers
    // pad.
    for (size_t i = 0; i + 4 <= inputs.size(); i += 4)
    {
        const dsp::StereoSample x{ inputs[i], inputs[i + 1], inputs[i + 2], inputs[i + 3] };
        const auto y = dsp::arctangent (x);
        for (int lane = 0; lane < 4; ++lane)
        {
            const auto expected = std::atan (x[lane]);
            if (std::isnan (expected))
                ASSERT_TRUE (std::isnan (y[lane])) << x[lane];
            else
                ASSERT_EQ (toBits (y[lane]), toBits (expected)) << std::hexfloat << x[lane];
        }
    }
}
} // namespace

#ifdef __GLIBC__
// Every float, in about a minute: run it with --gtest_also_run_disabled_tests after touching the
// arctangent. The test below keeps the claim honest in a fraction of a second.
TEST (Arctangent, DISABLED_IsBitIdenticalToTheCLibraryForEveryFloat)
{
    // There are 2^24 floats per chunk, so 256 chunks cover all 2^32 patterns without holding them
    // all at once.
    std::vector<float> chunk (1u << 24);
    for (std::uint64_t start = 0; start < (1ull << 32); start += chunk.size())
    {
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = fromBits (static_cast<std::uint32_t> (start + i));
        expectLibraryResults (chunk);
        // Stops at the first failed ASSERT instead of scanning the remaining chunks.
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// A stride through all bit patterns, the neighbourhoods of every reduction boundary and the
// special values.
TEST (Arctangent, IsBitIdenticalToTheCLibrary)
{
    std::vector<float> inputs;
    // A stride of 997 gives about 4.3 million inputs.
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 997)
        inputs.push_back (fromBits (static_cast<std::uint32_t> (bits)));

    // Each boundary is covered from 2048 below to 2047 above, with both signs, adding 6 × 2 × 4096
    // = 49152 inputs.
    for (const auto boundary : { 0x31000000u, 0x3ee00000u, 0x3f300000u, 0x3f980000u, 0x401c0000u, 0x4c000000u })
        for (const auto sign : { 0u, 0x80000000u })
            for (std::uint32_t offset = 0; offset < 4096; ++offset)
                inputs.push_back (fromBits ((boundary - 2048 + offset) | sign));

    constexpr auto infinity = std::numeric_limits<float>::infinity();
    for (const auto special : { 0.0f,
                                -0.0f,
                                infinity,
                                -infinity,
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::denorm_min(),
                                -std::numeric_limits<float>::max(),
                                1.0f,
                                -1.0f,
                                1.5f,
                                0.5f,
                                33554432.0f })
        inputs.push_back (special);

    while (inputs.size() % 4 != 0)
        inputs.push_back (0.0f);
    expectLibraryResults (inputs);
}
#endif

TEST (Arctangent, TheFastOneStaysWithinTwoTenMillionthsEverywhere)
{
    float worst = 0.0f;
    // A stride of 4099 gives about a million patterns, and only lane 0 of the splat is checked.
    // NaN is skipped because its difference would compare false against everything.
    for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 4099)
    {
        const auto x = fromBits (static_cast<std::uint32_t> (bits));
        if (std::isnan (x))
            continue;
        worst = std::max (worst, std::abs (dsp::fastArctangent (dsp::splat (x))[0] - std::atan (x)));
    }
    EXPECT_LT (worst, 2e-7f);
}

TEST (Arctangent, KeepsTheCurvesShape)
{
    // 1.5707964f is the float nearest π/2. At ±1 the results may differ by a few ULP, but huge and
    // infinite inputs must reach exactly ±π/2.
    constexpr auto quarterTurn = 1.5707964f;
    const auto y = dsp::arctangent (dsp::StereoSample{ 1.0f, -1.0f, 1e30f, -std::numeric_limits<float>::infinity() });
    EXPECT_FLOAT_EQ (y[0], quarterTurn / 2.0f);
    EXPECT_FLOAT_EQ (y[1], -quarterTurn / 2.0f);
    EXPECT_EQ (y[2], quarterTurn);
    EXPECT_EQ (y[3], -quarterTurn);
}
