// GR5J daily/sub-daily rainfall-runoff model (Le Moine, 2008, as used by
// Pushpalatha et al., 2011): GR4J's production store and percolation, one
// unit hydrograph of time base 2 X4 for all of the effective rainfall, 90 %
// of its outflow to the nonlinear routing store and 10 % to the direct
// flow, and the exchange with a threshold, F = X2 (R / X3 - X5), acting on
// the routing store and on the direct flow.
#include "internal/gr4j_steps.h"
#include "internal/missing_values.h"
#include "models/gr_family_steps.h"
#include "models/state_checks.h"
#include "orvalis.h"

#include <cmath>

namespace {

using orvalis::models::direct_flow;
using orvalis::models::production_step;
using orvalis::models::routing_step;

constexpr int kUh = ORVALIS_GR5J_UH_LENGTH;

// Runs n steps from the state (layout of orvalis_gr5j_run), the unit
// hydrograph contents copied to uh with one entry past them held at 0.
void gr5j_steps(const Gr4jSetup& setup, double X5, double* state, double* uh, int n, const double* P, const double* E,
                double* Q_out, double* S_out, double* R_out, double* F_out, double* Pr_out)
{
    const double X1 = setup.X1(), X2 = setup.X2(), X3 = setup.X3();
    const double inv_X1 = 1.0 / X1;
    const double inv_cX1 = (1.0 / X1) / setup.c;
    const double inv_X3 = 1.0 / X3;
    const double* o = setup.o2();
    // Only the contents that can hold water are swept: those the ordinates
    // fill and those the state brings.
    const int incoming = active_ordinates(uh, kUh);
    const int m = incoming > setup.n2 ? incoming : setup.n2;

    double S = state[0], R = state[1];
    int missing = static_cast<int>(state[2]);
    for (int t = 0; t < n; ++t) {
        double p = P[t], e = E[t];
        replace_missing(p, e, missing);
        const double Pr = production_step(S, p, e, X1, inv_X1, inv_cX1);

        for (int k = 0; k < m; ++k) uh[k] = uh[k + 1] + o[k] * Pr;
        const double Q9 = 0.9 * uh[0];
        const double Q1 = 0.1 * uh[0];

        // Exchange from the routing store level before its inflow.
        const double F = X2 * (R * inv_X3 - X5);
        double taken_R, taken_D;
        const double Qr = routing_step(R, Q9, F, inv_X3, taken_R);
        const double Qd = direct_flow(Q1, F, taken_D);

        if (Q_out) Q_out[t] = Qr + Qd;
        if (S_out) S_out[t] = S;
        if (R_out) R_out[t] = R;
        if (F_out) F_out[t] = taken_R + taken_D;
        if (Pr_out) Pr_out[t] = Pr;
    }
    state[0] = S;
    state[1] = R;
    state[2] = missing;
}

} // namespace

extern "C" {

int orvalis_gr5j_initial_state(const double* params, const double* fill, double* state)
{
    if (!params || !fill || !state) return ORVALIS_E_ARGUMENT;
    if (!all_finite(params, 5)) return ORVALIS_E_PARAMS;
    if (std::isnan(fill[0]) || std::isnan(fill[1])) return ORVALIS_E_STATE;
    for (int i = 0; i < ORVALIS_GR5J_STATE_LENGTH; ++i) state[i] = 0.0;
    state[0] = gr4j_capacity(params[0]) * gr4j_fill_fraction(fill[0]);
    state[1] = gr4j_capacity(params[2]) * gr4j_fill_fraction(fill[1]);
    return ORVALIS_OK;
}

int orvalis_gr5j_run(int n, double step, const double* params, const double* P, const double* E, double* state,
                     double* Q, double* S, double* R, double* F, double* Pr)
{
    if (n < 0 || !params || !state || (n > 0 && (!P || !E))) return ORVALIS_E_ARGUMENT;
    if (!gr4j_step_divides_day(step)) return ORVALIS_E_STEP;
    if (!all_finite(params, 5)) return ORVALIS_E_PARAMS;
    Gr4jSetup setup;
    gr4j_setup(step, params, setup);
    if (!level_ok(state[0], setup.X1()) || !level_ok(state[1], setup.X3()) || !missing_count_ok(state[2])
        || !contents_ok(state + 3, kUh))
        return ORVALIS_E_STATE;

    double uh[kUh + 1];
    for (int i = 0; i < kUh; ++i) uh[i] = state[3 + i];
    uh[kUh] = 0.0;
    gr5j_steps(setup, orvalis::models::exchange_threshold(params[4]), state, uh, n, P, E, Q, S, R, F, Pr);
    for (int i = 0; i < kUh; ++i) state[3 + i] = uh[i];
    return ORVALIS_OK;
}

} // extern "C"
