// Filling the gaps of a series in which a negative value (or one that is not
// a number, or infinite) is missing: carry the last valid value forward, or
// interpolate linearly across each gap. A value is what is_depth accepts,
// as for the models' depths.
#include "internal/missing_values.h"
#include "orvalis.h"

extern "C" void c_CORRIGE(int n, const double* x, const double* mode, double* y)
{
    if (n < 1) return;
    const double m = *mode;
    if (m == 1.0) {
        y[0] = is_depth(x[0]) ? x[0] : 0.0;
        for (int i = 1; i < n; ++i) y[i] = is_depth(x[i]) ? x[i] : y[i - 1];
        return;
    }
    if (m != 2.0) {
        // No method: the series comes back as it is.
        for (int i = 0; i < n; ++i) y[i] = x[i];
        return;
    }
    int k = 0;
    double v = is_depth(x[0]) ? x[0] : 0.0;
    y[0] = v;
    for (int i = 1; i < n; ++i) {
        if (!is_depth(x[i])) continue;
        if (k < i - 1) {
            const double slope = (x[i] - v) / static_cast<double>(i - k);
            for (int j = k + 1; j < i; ++j) y[j] = slope * static_cast<double>(j - k) + v;
        }
        y[i] = x[i];
        k = i;
        v = x[i];
    }
    // A trailing gap has no value to close it: it stays missing.
    for (int j = k + 1; j < n; ++j) y[j] = x[j];
}
