// Least-squares fit of a constant and four annual harmonics to twelve monthly
// totals, in integral form: the integral of the curve over each month is
// matched to the month's total.
#include "evapotranspiration/harmonics.h"
#include "numerics/deterministic_math.h"
#include "orvalis.h"

#include <cmath>

double annual_integral(const double* c, double a, double b)
{
    double sum = c[0] * (b - a);
    for (int j = 0; j < 4; ++j) {
        const double w = kHarmonicFrequency[j];
        sum = sum + (c[2 * j + 1] * (orvalis::math::sin(w * b) - orvalis::math::sin(w * a)) +
                     c[2 * j + 2] * (orvalis::math::cos(w * b) - orvalis::math::cos(w * a)));
    }
    return sum;
}

extern "C" void FOUR(const double* lengths, const double* values, double* coefficients)
{
    // Design matrix: row r holds the contribution of coefficient r to the
    // integral over each month.
    double A[9][12];
    double start = 0.0;
    for (int k = 0; k < 12; ++k) {
        const double end = start + lengths[k];
        A[0][k] = lengths[k];
        for (int j = 0; j < 4; ++j) {
            const double w = kHarmonicFrequency[j];
            A[2 * j + 1][k] = orvalis::math::sin(w * end) - orvalis::math::sin(w * start);
            A[2 * j + 2][k] = orvalis::math::cos(w * end) - orvalis::math::cos(w * start);
        }
        start = end;
    }

    // Normal equations, every month weighted alike.
    double N[9][9], y[9];
    for (int r = 0; r < 9; ++r) {
        for (int s = 0; s < 9; ++s) {
            double sum = 0.0;
            for (int k = 0; k < 12; ++k) sum += A[r][k] * A[s][k];
            N[r][s] = sum;
        }
        double sum = 0.0;
        for (int k = 0; k < 12; ++k) sum += A[r][k] * values[k];
        y[r] = sum;
    }

    // In-place Gauss-Jordan inversion with pivots taken on the diagonal.
    for (int p = 0; p < 9; ++p) {
        const double piv = N[p][p];
        N[p][p] = 1.0;
        if (piv == 0.0) return;
        const double inv = 1.0 / piv;
        for (int s = 0; s < 9; ++s) N[p][s] = N[p][s] * inv;
        for (int r = 0; r < 9; ++r) {
            if (r == p) continue;
            const double f = N[r][p];
            N[r][p] = 0.0;
            for (int s = 0; s < 9; ++s) N[r][s] = N[r][s] - f * N[p][s];
        }
    }

    for (int r = 0; r < 9; ++r) {
        double sum = 0.0;
        for (int s = 0; s < 9; ++s) sum += N[r][s] * y[s];
        coefficients[r] = sum;
    }
}
