// Filling the gaps of a series in which a negative value (or one that is not
// a number, or infinite) is missing: carry the last valid value forward, or
// interpolate linearly across each gap. A value is what is_depth accepts,
// as for the models' depths. A long series is filled in blocks carrying
// an anchor (the last corrected or last valid value) from block to block,
// an open gap passed again with the next block.
#include "internal/missing_values.h"
#include "orvalis.h"

#include <cmath>

namespace {

// Carries the last valid value forward over x[0 .. n-1]. Without an anchor
// (the last corrected value before x[0]) a leading gap becomes 0.
void carry_forward(int n, const double* x, bool anchored, double anchor, double* y)
{
    y[0] = is_depth(x[0]) ? x[0] : (anchored ? anchor : 0.0);
    for (int i = 1; i < n; ++i) y[i] = is_depth(x[i]) ? x[i] : y[i - 1];
}

// Interpolates linearly across the gaps of x[0 .. n-1] from the anchor, the
// last valid value, one row before x[0]; without an anchor x[0] is one
// (0 when it is missing). Returns the rows settled: up to the last valid
// value, or every row when the series ends here (a trailing gap has no
// value to close it and is copied as it is, still missing). *anchor
// becomes the last valid value.
int interpolate(int n, const double* x, bool anchored, bool ends, double* anchor, double* y)
{
    int k;
    int first;
    double v;
    if (anchored) {
        k = -1;
        first = 0;
        v = *anchor;
    } else {
        k = 0;
        first = 1;
        v = is_depth(x[0]) ? x[0] : 0.0;
        y[0] = v;
    }
    for (int i = first; i < n; ++i) {
        if (!is_depth(x[i])) continue;
        if (k < i - 1) {
            const double slope = (x[i] - v) / static_cast<double>(i - k);
            for (int j = k + 1; j < i; ++j) y[j] = slope * static_cast<double>(j - k) + v;
        }
        y[i] = x[i];
        k = i;
        v = x[i];
    }
    *anchor = v;
    if (!ends) return k + 1;
    for (int j = k + 1; j < n; ++j) y[j] = x[j];
    return n;
}

} // namespace

extern "C" int orvalis_corrige_run(int n, double mode, const double* x, int ends, double* state, double* y,
                                   int* settled)
{
    if (n < 0 || (mode != 1.0 && mode != 2.0) || !state || !settled || (n > 0 && (!x || !y)))
        return ORVALIS_E_ARGUMENT;
    if (!(state[0] == 0.0 || state[0] == 1.0) || (state[0] == 1.0 && !is_depth(state[1])))
        return ORVALIS_E_STATE;
    *settled = 0;
    if (n == 0) return ORVALIS_OK;
    const bool anchored = state[0] == 1.0;
    double anchor = state[1];
    if (mode == 1.0) {
        carry_forward(n, x, anchored, anchor, y);
        anchor = y[n - 1];
        *settled = n;
    } else {
        *settled = interpolate(n, x, anchored, ends != 0, &anchor, y);
    }
    if (*settled > 0) {
        state[0] = 1.0;
        state[1] = anchor;
    }
    return ORVALIS_OK;
}

extern "C" void c_CORRIGE(int n, const double* x, const double* mode, double* y)
{
    if (n < 1) return;
    const double m = *mode;
    if (m != 1.0 && m != 2.0) {
        // No method: the series comes back as it is.
        for (int i = 0; i < n; ++i) y[i] = x[i];
        return;
    }
    double state[ORVALIS_CORRIGE_STATE_LENGTH] = {0.0, 0.0};
    int settled;
    orvalis_corrige_run(n, m, x, 1, state, y, &settled);
}
