// Completion of the rain generator's parameter table around the ring of
// two-month groups, and the shape of a truncated exponential law from its
// mean.
#include "orvalis.h"
#include "numerics/deterministic_math.h"
#include "raingen/parameter_table.h"

#include <cmath>

extern "C" void COMP(double* table)
{
    for (int column = 1; column <= 8; ++column) {
        bool missing[6];
        for (int g = 0; g < 6; ++g) missing[g] = table[cell(g + 1, column)] == kUnestimated;
        // Two neighbouring groups missing: nothing to average from; this
        // column and the later ones stay as they are.
        for (int i = 1; i <= 6; ++i)
            if (missing[i - 1] && missing[i % 6]) return;
        for (int g = 0; g < 6; ++g)
            if (missing[g])
                table[cell(g + 1, column)] =
                    (table[cell((g + 5) % 6 + 1, column)] + table[cell((g + 1) % 6 + 1, column)]) * 0.5;
    }
}

extern "C" double TRONC(double x)
{
    // The mean of a law on [0, 1] lies in [0, 1]; a quotient of sums that
    // rounding put just outside is taken at the nearest end.
    if (std::isnan(x)) return x;
    if (x > 1.0) x = 1.0;
    else if (!(x > 0.0)) x = 0.0; // below 0, and -0 as +0
    const double b = (x - 0.5) * 12.0;
    if (std::fabs(b) < 3e-8) return b;
    double sign = 1.0;
    if (x >= 0.5) {
        sign = -1.0;
        x = 1.0 - x;
    }
    const double w = ((3.0 * x - 1.0) - std::sqrt(1.0 + 3.0 * x * (2.0 - 5.0 * x))) / x * 0.5;
    const double f = orvalis::math::exp(-w);
    const double F = 1.0 / (1.0 - f) - 1.0 / w - x;
    // (1 - f)^2 as a product: what an optimising build makes of the
    // square, so that every build gives the same bits.
    const double dF = (1.0 / w) * (1.0 / w) - f / ((1.0 - f) * (1.0 - f));
    const double k = sign * (w - F / dF);
    // A mean so close to either end (0 and 1 included, where the start
    // value is infinite) that the Newton step overflows or gives no number,
    // or a shape whose e^k overflows: the law is all but concentrated at
    // that end, and the shape is held at 700 in size, where e^k is still
    // finite, so that the generator's amounts stay finite.
    if (!std::isfinite(k) || !std::isfinite(orvalis::math::exp(std::fabs(k)))) return sign * -700.0;
    return k;
}
