// Table of ARIMA(1,1,2) forecasts by lead time: for each step t, the
// observation and the forecasts 1 .. L steps ahead issued at t, with the
// one-step forecast errors rebuilt as the run goes. Only the last two error
// terms are ever needed, so any length runs in constant memory.
#include "orvalis.h"
#include "internal/forecast.h"

#include <climits>

int forecast_lead_times(double value)
{
    if (!(value >= 1.0)) return 1;
    if (value >= static_cast<double>(INT_MAX - 1)) return INT_MAX - 1;
    return static_cast<int>(value);
}

extern "C" void c_AREG(int n, const double* coefficients, const double* leads, const double* x, double* table)
{
    const int L = forecast_lead_times(*leads);
    if (n <= 0) return;
    const long long rows = n;
    auto O = [&](long long t, long long k) -> double& { return table[t + k * rows]; };
    if (n == 1) {
        O(0, 0) = -9.99;
        for (int k = 1; k <= L; ++k) O(0, k) = 0.0;
        return;
    }
    const double phi = coefficients[0], theta1 = coefficients[1], theta2 = coefficients[2];

    // Rows 0 and 1 carry no forecast.
    for (int k = 0; k <= L; ++k) O(0, k) = O(1, k) = 0.0;

    // e[t - 1] and e[t]. The start-up errors e[1], e[2] and e[3] are 0: the
    // forecast of row 2 rests on a previous value of 0, not an observation,
    // so its error says nothing of the model.
    double e_before = 0.0, e_now = 0.0;
    for (long long t = 2; t <= rows - 2; ++t) {
        O(t, 0) = x[t];
        e_before = e_now;
        e_now = t >= 4 ? x[t] - O(t - 1, 1) : 0.0;
        const double previous = O(t - 1, 0);
        O(t, 1) = x[t] + phi * (x[t] - previous) - theta1 * e_now - theta2 * e_before;
        if (L >= 2) O(t, 2) = O(t, 1) + phi * (O(t, 1) - x[t]) - theta2 * e_now;
        for (int k = 3; k <= L; ++k) O(t, k) = O(t, k - 1) + phi * (O(t, k - 1) - O(t, k - 2));
    }
    for (int k = 0; k <= L; ++k) O(rows - 1, k) = 0.0;
}

extern "C" int orvalis_areg_rows(int n, const double* coefficients, const double* leads, const double* x, int first,
                                 int count, double* state, double* rows)
{
    if (n < 1 || first < 0 || count < 0 || first > n - count) return ORVALIS_E_ARGUMENT;
    const long long width = forecast_lead_times(*leads) + 1LL;
    const int L = static_cast<int>(width - 1);
    const double phi = coefficients[0], theta1 = coefficients[1], theta2 = coefficients[2];
    // One-step forecast and error of the row before.
    double forecast_before = state[0], e_now = state[1];
    for (int i = 0; i < count; ++i) {
        const long long t = first + i;
        double* O = rows + i * width;
        if (n == 1) {
            O[0] = -9.99;
            for (int k = 1; k <= L; ++k) O[k] = 0.0;
            continue;
        }
        if (t < 2 || t > n - 2) {
            // Rows 0 and 1 carry no forecast; nor does the last.
            for (int k = 0; k <= L; ++k) O[k] = 0.0;
            continue;
        }
        // The same operations in the same order as the column-major table.
        O[0] = x[t];
        const double e_before = e_now;
        e_now = t >= 4 ? x[t] - forecast_before : 0.0;
        const double previous = t >= 3 ? x[t - 1] : 0.0;
        O[1] = x[t] + phi * (x[t] - previous) - theta1 * e_now - theta2 * e_before;
        if (L >= 2) O[2] = O[1] + phi * (O[1] - x[t]) - theta2 * e_now;
        for (int k = 3; k <= L; ++k) O[k] = O[k - 1] + phi * (O[k - 1] - O[k - 2]);
        forecast_before = O[1];
    }
    state[0] = forecast_before;
    state[1] = e_now;
    return ORVALIS_OK;
}
