// Flow routing: an inflow series through a unit hydrograph (a pure lag or
// the symmetric GR4J shape), then through a linear or quadratic store.
#include "models/sweep.h"
#include "orvalis.h"

#include <cmath>

namespace {
constexpr int kBlock = 165;             // ordinate block count: 330 ordinates
constexpr int kOrdinates = 2 * kBlock;
// The store below the unit hydrograph: takes in u, returns the outflow of
// the step and updates the volume V.
inline double store_step(double store_kind, double K, double u, double& V)
{
    V = V + u;
    double g = 0.0;
    if (store_kind == 1.0) g = V / K;
    else if (store_kind == 2.0) g = (V + K == 0.0) ? 0.0 : V * V / (V + K);
    V = V - g;
    return g;
}

// A pure lag has at most two non-zero ordinates: the contents are kept in a
// ring, and each step adds the inflow's two shares and moves the ring's
// start by one instead of shifting every position. The positions whose
// ordinate is 0 receive nothing, as they receive an exact +0 in the sweep,
// so the results are those of the sweep to the bit.
void lag_through_ring(int n, const double* o, int active, double store_kind, double K, const double* inflow,
                      double* outflow, double* level)
{
    constexpr int kRing = 512; // a power of two above the 330 ordinates
    constexpr int kMask = kRing - 1;
    double ring[kRing] = {};
    int weighted[2], count = 0;
    for (int j = 0; j < active && count < 2; ++j)
        if (o[j] != 0.0) weighted[count++] = j;
    int head = 0; // ring position of the contents leaving this step
    double V = 0.0;
    for (int t = 0; t < n; ++t) {
        double q = inflow[t];
        if (!(q >= 0.0 && q <= 1.7976931348623157e308)) q = 0.0;
        for (int k = 0; k < count; ++k) ring[(head + weighted[k]) & kMask] += o[weighted[k]] * q;
        double u = ring[head];
        if (u < 0.0) u = 0.0;
        ring[head] = 0.0; // leaves now; the position comes back empty
        head = (head + 1) & kMask;
        outflow[t] = store_step(store_kind, K, u, V);
        level[t] = V;
    }
}

} // namespace

void propag_simulate(int n, const double* mode, const double* params,
                     const double* inflow, double* outflow, double* level,
                     UnitHydrographSweep sweep)
{
    // Tens digit: unit hydrograph kind; units digit: store kind. Kept as
    // doubles so that any code, finite or not, selects a kind safely.
    const double code = *mode;
    const double uh_kind = std::trunc(code * 0.1);
    const double store_kind = std::trunc(code) - 10.0 * uh_kind;

    // A lag or store constant that is not a number would pass the clamps
    // and route nothing: the failure marker in the first outflow value.
    if (n > 0 && (std::isnan(params[0]) || std::isnan(params[1]))) {
        outflow[0] = -9.999;
        return;
    }
    double L = params[0];
    if (L < 0.0) L = 0.0;
    double K = params[1];
    if (store_kind == 1.0 && K < 1.0) K = 1.0;
    else if (store_kind == 2.0 && K < 0.0) K = 0.0;

    double array[500] = {};
    if (uh_kind == 1.0) UHDEC(0, kBlock, array, L);
    else if (uh_kind == 2.0) UH2(0, kBlock, array, L);
    const double* o = array + kBlock;

    double V = 0.0;
    if (n <= 0) return;

    const bool full = sweep == UnitHydrographSweep::full_length;
    const int active = active_ordinates(o, kOrdinates);
    if (!full && uh_kind == 1.0) {
        lag_through_ring(n, o, active, store_kind, K, inflow, outflow, level);
        return;
    }
    // One entry past the ordinates that stays 0: the state beyond them.
    double s[kOrdinates + 1] = {};

    for (int t = 0; t < n; ++t) {
        // A negative inflow, one that is not a number or an infinite one is
        // missing and counts as 0.
        double q = inflow[t];
        if (!(q >= 0.0 && q <= 1.7976931348623157e308)) q = 0.0;
        if (full) {
            for (int j = 0; j < kOrdinates - 1; ++j) s[j] = s[j + 1] + o[j] * q;
            s[kOrdinates - 1] = o[kOrdinates - 1] * q;
        } else {
            for (int j = 0; j < active; ++j) s[j] = s[j + 1] + o[j] * q;
        }
        double u = s[0];
        if (u < 0.0) {
            u = 0.0;
            s[0] = 0.0;
        }
        outflow[t] = store_step(store_kind, K, u, V);
        level[t] = V;
    }
}

extern "C" void c_PROPAG(int n, const double* mode, const double* params,
                         const double* inflow, double* outflow, double* level)
{
    propag_simulate(n, mode, params, inflow, outflow, level, UnitHydrographSweep::active_ordinates);
}
