// Flow routing: an inflow series through a unit hydrograph (a pure lag or
// the symmetric GR4J shape), then through a linear or quadratic store;
// from an empty unit hydrograph and store (c_PROPAG) or from a state that
// a run before left (orvalis_propag_run).
#include "internal/missing_values.h"
#include "models/sweep.h"
#include "orvalis.h"

#include <cmath>

namespace {

constexpr int kBlock = 165;             // ordinate block count: 330 ordinates
constexpr int kOrdinates = 2 * kBlock;
static_assert(ORVALIS_PROPAG_STATE_LENGTH == kOrdinates + 1, "state: the store, then the contents");

// What a routing run needs: the kinds, the clamped K, the ordinates.
struct Routing {
    double uh_kind, store_kind, K;
    double array[500];
    const double* o() const { return array + kBlock; }
    int active;
};

// Tens digit: unit hydrograph kind; units digit: store kind. Kept as
// doubles so that any code, finite or not, selects a kind safely.
void routing_setup(double code, const double* params, Routing& r)
{
    r.uh_kind = std::trunc(code * 0.1);
    r.store_kind = std::trunc(code) - 10.0 * r.uh_kind;
    double L = params[0];
    if (L < 0.0) L = 0.0;
    double K = params[1];
    if (r.store_kind == 1.0 && K < 1.0) K = 1.0;
    else if (r.store_kind == 2.0 && K < 0.0) K = 0.0;
    r.K = K;
    for (double& v : r.array) v = 0.0;
    if (r.uh_kind == 1.0) UHDEC(0, kBlock, r.array, L);
    else if (r.uh_kind == 2.0) UH2(0, kBlock, r.array, L);
    r.active = active_ordinates(r.o(), kOrdinates);
}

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

// A negative inflow, one that is not a number or an infinite one is missing
// and counts as 0.
inline double inflow_value(double q)
{
    return is_depth(q) ? q : 0.0;
}

// The contents s[0 .. kOrdinates] (s[0] what left on the last step, the last
// entry 0) and the store volume, carried from step to step.
struct Contents {
    double V;
    double s[kOrdinates + 1];
};

// A pure lag has at most two non-zero ordinates: the contents are kept in a
// ring, and each step adds the inflow's two shares and moves the ring's
// start by one instead of shifting every position. The positions whose
// ordinate is 0 receive nothing, as they receive an exact +0 in the sweep,
// so the results are those of the sweep to the bit.
void lag_through_ring(const Routing& r, Contents& c, int n, const double* inflow, double* outflow, double* level)
{
    constexpr int kRing = 512; // a power of two above the 330 ordinates
    constexpr int kMask = kRing - 1;
    const double* o = r.o();
    double ring[kRing] = {};
    // At the start of a step, ring[head + j] holds what becomes s[j] before
    // the inflow's share: s[j + 1] of the step before.
    for (int j = 0; j < kOrdinates; ++j) ring[j] = c.s[j + 1];
    int weighted[2], count = 0;
    for (int j = 0; j < r.active && count < 2; ++j)
        if (o[j] != 0.0) weighted[count++] = j;
    int head = 0;
    double V = c.V, left = c.s[0];
    for (int t = 0; t < n; ++t) {
        const double q = inflow_value(inflow[t]);
        for (int k = 0; k < count; ++k) ring[(head + weighted[k]) & kMask] += o[weighted[k]] * q;
        double u = ring[head];
        if (u < 0.0) u = 0.0;
        left = u;
        ring[head] = 0.0; // leaves now; the position comes back empty
        head = (head + 1) & kMask;
        outflow[t] = store_step(r.store_kind, r.K, u, V);
        level[t] = V;
    }
    c.V = V;
    if (n > 0) {
        c.s[0] = left;
        for (int j = 1; j <= kOrdinates; ++j) c.s[j] = ring[(head - 1 + j) & kMask];
    }
}

void route(const Routing& r, UnitHydrographSweep sweep, Contents& c, int contents, int n, const double* inflow,
           double* outflow, double* level)
{
    const bool full = sweep == UnitHydrographSweep::full_length;
    if (!full && r.uh_kind == 1.0) {
        lag_through_ring(r, c, n, inflow, outflow, level);
        return;
    }
    const double* o = r.o();
    double* s = c.s;
    // Contents that can be non-zero: those of the ordinates and those the
    // state brought.
    const int active = contents > r.active ? contents : r.active;
    double V = c.V;
    for (int t = 0; t < n; ++t) {
        const double q = inflow_value(inflow[t]);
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
        outflow[t] = store_step(r.store_kind, r.K, u, V);
        level[t] = V;
    }
    c.V = V;
}

} // namespace

void propag_simulate(int n, const double* mode, const double* params,
                     const double* inflow, double* outflow, double* level,
                     UnitHydrographSweep sweep)
{
    // A lag or store constant that is not a number would pass the clamps
    // and route nothing: the failure marker in the first outflow value.
    if (n > 0 && (std::isnan(params[0]) || std::isnan(params[1]))) {
        outflow[0] = -9.999;
        return;
    }
    if (n <= 0) return;
    Routing r;
    routing_setup(*mode, params, r);
    Contents c;
    c.V = 0.0;
    for (double& v : c.s) v = 0.0;
    route(r, sweep, c, 0, n, inflow, outflow, level);
}

extern "C" {

void c_PROPAG(int n, const double* mode, const double* params,
              const double* inflow, double* outflow, double* level)
{
    propag_simulate(n, mode, params, inflow, outflow, level, UnitHydrographSweep::active_ordinates);
}

int orvalis_propag_run(int n, double mode, const double* params, const double* inflow, double* state,
                       double* outflow, double* level)
{
    if (n < 0 || !params || !state || (n > 0 && (!inflow || !outflow || !level))) return ORVALIS_E_ARGUMENT;
    if (std::isnan(params[0]) || std::isnan(params[1])) return ORVALIS_E_PARAMS;
    for (int i = 0; i < ORVALIS_PROPAG_STATE_LENGTH; ++i)
        if (!is_depth(state[i])) return ORVALIS_E_STATE;
    Routing r;
    routing_setup(mode, params, r);
    Contents c;
    c.V = state[0];
    for (int j = 0; j < kOrdinates; ++j) c.s[j] = state[1 + j];
    c.s[kOrdinates] = 0.0;
    route(r, UnitHydrographSweep::active_ordinates, c, active_ordinates(c.s, kOrdinates), n, inflow, outflow,
          level);
    state[0] = c.V;
    for (int j = 0; j < kOrdinates; ++j) state[1 + j] = c.s[j];
    return ORVALIS_OK;
}

} // extern "C"
