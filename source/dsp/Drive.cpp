#include "Drive.h"

namespace dsp
{
DriveCurve DriveCurve::typeA (float amount) noexcept
{
    DriveCurve curve;
    curve.isTypeB = false;
    curve.multiplier = 2.0 * static_cast<double> (amount);
    curve.divisor = 1.2 * static_cast<double> (amount);
    curve.fastScale = static_cast<float> (curve.multiplier * static_cast<double> (twoOverPi) / curve.divisor);
    return curve;
}

DriveCurve DriveCurve::typeB (float amount) noexcept
{
    DriveCurve curve;
    curve.isTypeB = true;
    curve.k = amount * amount;
    curve.halfK = 0.5f * curve.k;
    curve.fastScale = static_cast<float> (static_cast<double> (twoOverPi) / static_cast<double> (curve.halfK));
    return curve;
}

} // namespace dsp
