// Unit hydrograph ordinates of the GR4J family: the S-curves with exponent
// 2.5 of the one-sided (time base d) and symmetric (time base 2d) unit
// hydrographs, and a pure lag split between the two whole steps around it.
#include "orvalis.h"
#include "models/sweep.h"
#include "numerics/deterministic_math.h"

#include <cmath>
#include <climits>

namespace {

// Whether positions index .. index + span * count - 1 are int positions:
// a block beyond the int range is refused (nothing is written) rather than
// computed with overflowing positions.
bool block_fits(int index, int count, int span)
{
    return count > 0 && static_cast<long long>(index) + static_cast<long long>(span) * count - 1 <= INT_MAX;
}

} // namespace

extern "C" {

double SS1(double t, double d)
{
    if (t < 0.0) return 0.0;
    if (t < d) return orvalis::math::power_2_5(t / d);
    return 1.0;
}

double SS2(double t, double d)
{
    if (t < 0.0) return 0.0;
    // A vanishing time base is the limit d -> 0+: nothing has left at t = 0,
    // everything has left one step later (avoids 0/0 at t = 0).
    if (d <= 0.0) return t <= 0.0 ? 0.0 : 1.0;
    if (t <= d) return 0.5 * orvalis::math::power_2_5(t / d);
    if (t < 2.0 * d) return 1.0 - 0.5 * orvalis::math::power_2_5(2.0 - t / d);
    return 1.0;
}

void UH1(int index, int count, double* values, double d)
{
    if (!block_fits(index, count, 1)) return;
    for (int i = 0; i < count; ++i)
        values[index + i] = SS1(i + 1, d) - SS1(i, d);
}

void UH2(int index, int count, double* values, double d)
{
    if (!block_fits(index, count, 3)) return;
    for (int i = 0; i < 2 * count; ++i)
        values[index + count + i] = SS2(i + 1, d) - SS2(i, d);
}

void UHDEC(int index, int count, double* values, double x)
{
    if (!block_fits(index, count, 3)) return;
    // Whole part of the lag (toward zero) and its floor; only steps j and
    // j + 1 receive weight. A lag beyond the int range cannot fall in the
    // block, so it is mapped to a step no i reaches.
    const double f = std::floor(x);
    long long j = -2;
    if (x > -2.0 && x < 2147483647.0) j = static_cast<long long>(x);
    else if (x >= 2147483647.0) j = 2147483647LL;
    for (int i = 0; i < 2 * count; ++i) {
        double w = 0.0;
        if (i == j) w = f + 1.0 - x;
        else if (i == j + 1) w = x - f;
        values[index + count + i] = w;
    }
}

} // extern "C"

int active_ordinates(const double* ordinates, int length)
{
    int n = length;
    while (n > 0 && ordinates[n - 1] == 0.0) --n;
    return n;
}
