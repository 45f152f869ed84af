#pragma once

#include "StereoSample.h"

#include <cstdint>

namespace dsp
{
// One of four constants per lane by the arctangent's interval; nested masks pick by toggling
// bits, and below 7/16 every entry is masked off.
template <typename Samples, typename Mask>
__attribute__ ((always_inline)) inline Samples
pickByInterval (const float (&table)[4], Mask fromHalf, Mask fromOne, Mask fromOneAndHalf, Mask fromInfinity) noexcept
{
    Mask entry[4];
    for (int i = 0; i < 4; ++i)
        entry[i] = broadcast<Mask> (__builtin_bit_cast(std::int32_t, table[i]));
    return (Samples) ((fromHalf & entry[0]) ^ (fromOne & (entry[0] ^ entry[1])) ^
                      (fromOneAndHalf & (entry[1] ^ entry[2])) ^ (fromInfinity & (entry[2] ^ entry[3])));
}

// Arctangent of four (or eight) lanes at once, taking exactly the single-precision steps of the classic
// fdlibm atanf that the GNU C library ships: the same argument reduction, the same eleven-term
// polynomial, the same order of operations. With no fused multiply-add contraction every lane is
// bit-identical to std::atan (float) on glibc (NaNs stay NaNs), so the drive is reproducible
// anywhere in the chain while running four lanes per instruction.
//
// The scalar code branches into five intervals; here the interval only picks constants. Every
// interval below 39/16 reduces with (|x| - c) / (1 + c |x|), c = 0, 1/2, 1, 3/2 (the scalar form
// for 1/2, (2|x| - 1) / (2 + |x|), is the same quotient: doubling is exact), and the odd
// polynomial lets the sign go on last. Always inlined, so that a caller built for AVX2 gets it
// built for AVX2 too.
template <typename Samples> __attribute__ ((always_inline)) inline Samples arctangent (Samples x) noexcept
{
    using Mask = decltype (x < x);

    // atan(1/2), atan(1), atan(3/2) and atan(inf), each as a float and the float of its remainder.
    constexpr float atanHigh[] = { 4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f, 1.5707962513e+00f };
    constexpr float atanLow[] = { 5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f, 7.5497894159e-08f };
    constexpr float aT[] = { 3.3333334327e-01f, -2.0000000298e-01f, 1.4285714924e-01f, -1.1111110449e-01f,
                             9.0908870101e-02f, -7.6918758452e-02f, 6.6610731184e-02f, -5.8335702866e-02f,
                             4.9768779427e-02f, -3.6531571299e-02f, 1.6285819933e-02f };

    const auto bits = (Mask) x;
    const auto signBit = bits & broadcast<Mask> (std::int32_t (0x80000000));
    const auto magnitudeBits = bits & broadcast<Mask> (0x7fffffff);
    const auto magnitude = (Samples) magnitudeBits;

    // The intervals are told apart on the bit pattern, as the scalar code does.
    const auto fromHalf = magnitudeBits >= broadcast<Mask> (0x3ee00000);       // 7/16
    const auto fromOne = magnitudeBits >= broadcast<Mask> (0x3f300000);        // 11/16
    const auto fromOneAndHalf = magnitudeBits >= broadcast<Mask> (0x3f980000); // 19/16
    const auto fromInfinity = magnitudeBits >= broadcast<Mask> (0x401c0000);   // 39/16
    const auto pastFloatPrecision =
        (magnitudeBits >= broadcast<Mask> (0x4c000000)) & (magnitudeBits <= broadcast<Mask> (0x7f800000));

    // Each mask is -1 where set: their negated sum counts the halves in c.
    const auto c = __builtin_convertvector(-(fromHalf + fromOne + fromOneAndHalf), Samples) * broadcast<Samples> (0.5f);
    const auto numerator = select (fromInfinity, broadcast<Samples> (-1.0f), magnitude - c);
    const auto denominator = select (fromInfinity, magnitude, broadcast<Samples> (1.0f) + c * magnitude);

    const auto r = numerator / denominator;
    const auto z = r * r;
    const auto w = z * z;
    const auto s1 = z * (broadcast<Samples> (aT[0]) +
                         w * (broadcast<Samples> (aT[2]) +
                              w * (broadcast<Samples> (aT[4]) +
                                   w * (broadcast<Samples> (aT[6]) +
                                        w * (broadcast<Samples> (aT[8]) + w * broadcast<Samples> (aT[10]))))));
    const auto s2 =
        w *
        (broadcast<Samples> (aT[1]) +
         w * (broadcast<Samples> (aT[3]) +
              w * (broadcast<Samples> (aT[5]) + w * (broadcast<Samples> (aT[7]) + w * broadcast<Samples> (aT[9])))));

    // Below 7/16 this is r - r (s1 + s2) negated twice, which is the same float.
    const auto angle =
        pickByInterval<Samples> (atanHigh, fromHalf, fromOne, fromOneAndHalf, fromInfinity) -
        ((r * (s1 + s2) - pickByInterval<Samples> (atanLow, fromHalf, fromOne, fromOneAndHalf, fromInfinity)) - r);
    const auto quarterTurn = broadcast<Samples> (atanHigh[3] + atanLow[3]);
    return (Samples) ((Mask) select (pastFloatPrecision, quarterTurn, angle) ^ signBit);
}

// Arctangent of four lanes at once, within 2e-7 of std::atan over the whole float range, in about
// a third of the time: the argument is folded into [-tan(pi/8), tan(pi/8)] and a short odd
// polynomial does the rest (the classic Cephes single-precision reduction). For where the last
// bits do not matter.
inline StereoSample fastArctangent (StereoSample x) noexcept
{
    constexpr float tan3PiOver8 = 2.414213562373095f;
    constexpr float tanPiOver8 = 0.4142135623730950f;
    constexpr float halfPi = 1.5707963267948966f;
    constexpr float quarterPi = 0.7853981633974483f;

    const auto negative = x < splat (0.0f);
    const auto magnitude = select (negative, -x, x);
    const auto beyondSteep = magnitude > splat (tan3PiOver8);
    const auto beyondGentle = magnitude > splat (tanPiOver8);

    // One division covers both folds: -1/x above tan(3pi/8), (x-1)/(x+1) above tan(pi/8).
    const auto numerator =
        select (beyondSteep, splat (-1.0f), select (beyondGentle, magnitude - splat (1.0f), magnitude));
    const auto denominator =
        select (beyondSteep, magnitude, select (beyondGentle, magnitude + splat (1.0f), splat (1.0f)));
    const auto offset = select (beyondSteep, splat (halfPi), select (beyondGentle, splat (quarterPi), splat (0.0f)));

    const auto r = numerator / denominator;
    const auto z = r * r;
    const auto polynomial =
        (((splat (8.05374449538e-2f) * z - splat (1.38776856032e-1f)) * z + splat (1.99777106478e-1f)) * z -
         splat (3.33329491539e-1f)) *
        z * r;
    const auto result = offset + (polynomial + r);
    return select (negative, -result, result);
}
} // namespace dsp
