#include "core/UnitConverter.h"

#include <QString>
#include <cmath>
#include <limits>

namespace {
double Biased(double value)
{
    return value > 0.0 ? value + 0.00001 : value - 0.00001;
}

// The value in internal units, before any check of the 32-bit range.
double Scaled(double value)
{
    return std::trunc(Biased(value) * 10000.0);
}
}

int32_t CUnitConverter::GetLong(double value)
{
    const double scaled = Scaled(value);
    if (std::isnan(scaled))
        return 0;
    if (scaled >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(scaled);
}

bool CUnitConverter::InRange(double value)
{
    const double scaled = Scaled(value);
    return std::isfinite(scaled) && std::fabs(scaled) <= double(std::numeric_limits<int32_t>::max());
}

int CUnitConverter::GetInt(double value)
{
    return GetLong(value);
}

double CUnitConverter::GetDouble(int value)
{
    return GetDouble(long(value));
}

double CUnitConverter::GetDouble(long value)
{
    return double(value) / 10000.0;
}

double CUnitConverter::GetRndDouble(double value)
{
    const double biased = Biased(value);
    uint64_t units = 0;
    if (!RoundedUnits(biased, units))
        return QString::number(biased, 'f', 4).toDouble();
    // units / 10000 correctly rounded is the double the text reads as.
    const double rounded = double(units) / 10000.0;
    return biased < 0.0 ? -rounded : rounded;
}

bool CUnitConverter::RoundedUnits(double value, uint64_t& units)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e9))
        return false;
    // magnitude = m * 2^e exactly, m a whole number below 2^53. Then
    // magnitude * 10^4 = (m * 625) * 2^(e + 4), and m * 625 < 2^63.
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);
    const uint64_t scaled = uint64_t(std::ldexp(fraction, 53)) * 625u;
    const int shift = 53 - exponent - 4; // at least 19, as magnitude < 2^30
    units = shift < 64 ? (scaled + (uint64_t(1) << (shift - 1))) >> shift : 0;
    return true;
}
