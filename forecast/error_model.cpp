// Fitting and running the error model of the forecasts. The differences w
// of the errors follow an ARMA(1,2) in c_AREG's form,
//   w[t+1] = phi w[t] - theta1 a[t] - theta2 a[t-1] + a[t+1],
// estimated by the two-stage regression of Hannan & Rissanen (1982,
// Biometrika 69, 81-94): a long autoregression gives the innovations a,
// then a least-squares regression on the lagged differences and
// innovations gives the coefficients. No search, no iteration: the same
// errors give the same bits.
#include "forecast/error_model.h"

#include "orvalis.h"

#include <cmath>

namespace {

// The autoregression of order kLongOrder of the n values w by Yule-Walker
// (autocovariances about zero, as the model holds no constant), solved by
// the Levinson-Durbin recursion; a[1..p] receives the coefficients. False
// when the series has no variance.
bool long_autoregression(int n, const double* w, double* a)
{
    double r[kLongOrder + 1];
    for (int k = 0; k <= kLongOrder; ++k) {
        double sum = 0.0;
        for (int i = k; i < n; ++i) sum += w[i] * w[i - k];
        r[k] = sum / n;
    }
    for (int k = 0; k <= kLongOrder; ++k) a[k] = 0.0;
    if (!(r[0] > 0.0)) return false;
    double previous[kLongOrder + 1];
    double v = r[0];
    for (int k = 1; k <= kLongOrder; ++k) {
        double acc = r[k];
        for (int j = 1; j < k; ++j) acc -= a[j] * r[k - j];
        const double reflection = acc / v;
        for (int j = 1; j < k; ++j) previous[j] = a[j];
        for (int j = 1; j < k; ++j) a[j] = previous[j] - reflection * previous[k - j];
        a[k] = reflection;
        v *= 1.0 - reflection * reflection;
        if (!(v > 0.0)) return false;
    }
    return true;
}

// Solves the 3 x 3 system A x = b by Gaussian elimination with partial
// pivoting; false when it is singular.
bool solve3(double A[3][3], double b[3], double x[3])
{
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(A[r][c]) > std::fabs(A[pivot][c])) pivot = r;
        if (!(std::fabs(A[pivot][c]) > 0.0)) return false;
        if (pivot != c) {
            for (int k = 0; k < 3; ++k) {
                const double t = A[c][k];
                A[c][k] = A[pivot][k];
                A[pivot][k] = t;
            }
            const double t = b[c];
            b[c] = b[pivot];
            b[pivot] = t;
        }
        for (int r = c + 1; r < 3; ++r) {
            const double f = A[r][c] / A[c][c];
            for (int k = c; k < 3; ++k) A[r][k] -= f * A[c][k];
            b[r] -= f * b[c];
        }
    }
    for (int r = 2; r >= 0; --r) {
        double acc = b[r];
        for (int k = r + 1; k < 3; ++k) acc -= A[r][k] * x[k];
        x[r] = acc / A[r][r];
    }
    return true;
}

// The moving average 1 - theta1 B - theta2 B^2 is invertible when its roots
// lie outside the unit circle: theta1 + theta2 < 1, theta2 - theta1 < 1,
// |theta2| < 1; a margin keeps the rebuilt errors from growing.
bool invertible(double theta1, double theta2)
{
    constexpr double bound = 0.99;
    return theta1 + theta2 < bound && theta2 - theta1 < bound && std::fabs(theta2) < bound;
}

} // namespace

void fit_error_model(int m, const double* e, double* scratch, double* coefficients)
{
    coefficients[0] = coefficients[1] = coefficients[2] = 0.0;
    // The differences w[i] = e[i+1] - e[i], i = 0 .. n-1, in the scratch
    // space; the innovations are computed from them as the regression goes.
    const int n = m - 1;
    if (n < kFewestErrorDays - 1) return;
    double* w = scratch;
    for (int i = 0; i < n; ++i) w[i] = e[i + 1] - e[i];
    double a[kLongOrder + 1];
    if (!long_autoregression(n, w, a)) return;

    // Second stage: w[i] on w[i-1], a[i-1], a[i-2] for i >= p + 2, with the
    // innovations a[i] = w[i] - sum a_j w[i-j] (i >= p) computed on the fly
    // from the differences, which are rebuilt from e.
    double A[3][3] = {}, b[3] = {};
    double a1 = 0.0, a2 = 0.0; // a[i-1], a[i-2]
    for (int i = kLongOrder; i < n; ++i) {
        double innovation = w[i];
        for (int j = 1; j <= kLongOrder; ++j) innovation -= a[j] * w[i - j];
        if (i >= kLongOrder + 2) {
            const double x[3] = {w[i - 1], a1, a2};
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) A[r][c] += x[r] * x[c];
                b[r] += x[r] * w[i];
            }
        }
        a2 = a1;
        a1 = innovation;
    }
    double beta[3];
    if (!solve3(A, b, beta) || !std::isfinite(beta[0]) || !std::isfinite(beta[1]) || !std::isfinite(beta[2]))
        return;
    double phi = beta[0], theta1 = -beta[1], theta2 = -beta[2];
    if (phi > 0.99) phi = 0.99;
    if (phi < -0.99) phi = -0.99;
    for (int k = 0; k < 100 && !invertible(theta1, theta2); ++k) {
        theta1 *= 0.9;
        theta2 *= 0.9;
    }
    if (!invertible(theta1, theta2)) theta1 = theta2 = 0.0;
    coefficients[0] = phi;
    coefficients[1] = theta1;
    coefficients[2] = theta2;
}

void forecast_errors(int m, const double* e, const double* coefficients, int leads, double* row, double* out)
{
    // The rows before the last carry only their one-step forecast and
    // error to the next (lead 1 is the same whatever the leads); the last
    // row holds the forecasts issued after e[m-1].
    double state[ORVALIS_AREG_STATE_LENGTH] = {0.0, 0.0};
    const double one = 1.0, all = leads;
    for (int t = 0; t + 1 < m; ++t) orvalis_areg_rows(m + 1, coefficients, &one, e, t, 1, state, row);
    orvalis_areg_rows(m + 1, coefficients, &all, e, m - 1, 1, state, row);
    for (int h = 1; h <= leads; ++h) out[h - 1] = row[h];
}
