// GR6J daily/sub-daily rainfall-runoff model (Pushpalatha et al., 2011):
// GR4J's production store, percolation and two unit hydrographs (time
// bases X4 and 2 X4, 90 % and 10 % of the effective rainfall), the
// exchange with a threshold of GR5J, F = X2 (R / X3 - X5), and an
// exponential store of parameter X6 beside the routing store: 60 % of the
// first unit hydrograph's outflow to the routing store, 40 % to the
// exponential store. F acts on both stores and on the direct flow.
#include "internal/gr4j_steps.h"
#include "internal/missing_values.h"
#include "models/gr_family_steps.h"
#include "models/state_checks.h"
#include "numerics/deterministic_math.h"
#include "orvalis.h"

#include <cmath>

namespace {

using orvalis::models::direct_flow;
using orvalis::models::production_step;
using orvalis::models::routing_step;

constexpr int kUh1 = ORVALIS_GR6J_UH1_LENGTH;
constexpr int kUh2 = ORVALIS_GR6J_UH2_LENGTH;

// The exponential store's parameter as the model takes it: raised to 0.01 mm.
double exponential_scale(double x6)
{
    return x6 < 0.01 ? 0.01 : x6;
}

// Outflow of the exponential store at level L (after its inflow):
// X6 log(1 + exp(L / X6)), written so that neither a high nor a low level
// overflows or loses the outflow to rounding: above 0 as
// L + X6 log(1 + exp(-L / X6)), at or below 0 as X6 log(1 + exp(L / X6)).
// Far below 0, exp underflows and the store releases nothing.
double exponential_outflow(double L, double X6)
{
    const double a = L / X6;
    if (a > 0.0) return L + X6 * orvalis::math::log1p(orvalis::math::exp(-a));
    return X6 * orvalis::math::log1p(orvalis::math::exp(a));
}

struct Contents {
    double uh1[kUh1 + 1]; // one entry past each unit hydrograph, held at 0
    double uh2[kUh2 + 1];
};

void gr6j_steps(const Gr4jSetup& setup, double X5, double X6, double* state, Contents& c, int n, const double* P,
                const double* E, double* Q_out, double* S_out, double* R_out, double* Exp_out, double* F_out,
                double* Pr_out)
{
    const double X1 = setup.X1(), X2 = setup.X2(), X3 = setup.X3();
    const double inv_X1 = 1.0 / X1;
    const double inv_cX1 = (1.0 / X1) / setup.c;
    const double inv_X3 = 1.0 / X3;
    const double* o1 = setup.o1();
    const double* o2 = setup.o2();
    const int in1 = active_ordinates(c.uh1, kUh1), in2 = active_ordinates(c.uh2, kUh2);
    const int m1 = in1 > setup.n1 ? in1 : setup.n1;
    const int m2 = in2 > setup.n2 ? in2 : setup.n2;

    double S = state[0], R = state[1], L = state[2];
    int missing = static_cast<int>(state[3]);
    for (int t = 0; t < n; ++t) {
        double p = P[t], e = E[t];
        replace_missing(p, e, missing);
        const double Pr = production_step(S, p, e, X1, inv_X1, inv_cX1);

        for (int k = 0; k < m1; ++k) c.uh1[k] = c.uh1[k + 1] + o1[k] * Pr;
        for (int k = 0; k < m2; ++k) c.uh2[k] = c.uh2[k + 1] + o2[k] * Pr;
        const double Q9 = 0.9 * c.uh1[0];
        const double Q1 = 0.1 * c.uh2[0];

        // Exchange from the routing store level before its inflow.
        const double F = X2 * (R * inv_X3 - X5);
        double taken_R, taken_D;
        const double Qr = routing_step(R, 0.6 * Q9, F, inv_X3, taken_R);

        // The exponential store has no lower limit: it always takes F.
        L = L + 0.4 * Q9 + F;
        const double Qe = exponential_outflow(L, X6);
        L = L - Qe;

        const double Qd = direct_flow(Q1, F, taken_D);

        if (Q_out) Q_out[t] = Qr + Qe + Qd;
        if (S_out) S_out[t] = S;
        if (R_out) R_out[t] = R;
        if (Exp_out) Exp_out[t] = L;
        if (F_out) F_out[t] = taken_R + F + taken_D;
        if (Pr_out) Pr_out[t] = Pr;
    }
    state[0] = S;
    state[1] = R;
    state[2] = L;
    state[3] = missing;
}

} // namespace

extern "C" {

int orvalis_gr6j_initial_state(const double* params, const double* fill, double* state)
{
    if (!params || !fill || !state) return ORVALIS_E_ARGUMENT;
    if (!all_finite(params, 6)) return ORVALIS_E_PARAMS;
    if (std::isnan(fill[0]) || std::isnan(fill[1])) return ORVALIS_E_STATE;
    for (int i = 0; i < ORVALIS_GR6J_STATE_LENGTH; ++i) state[i] = 0.0;
    state[0] = gr4j_capacity(params[0]) * gr4j_fill_fraction(fill[0]);
    state[1] = gr4j_capacity(params[2]) * gr4j_fill_fraction(fill[1]);
    return ORVALIS_OK;
}

int orvalis_gr6j_run(int n, double step, const double* params, const double* P, const double* E, double* state,
                     double* Q, double* S, double* R, double* Exp, double* F, double* Pr)
{
    if (n < 0 || !params || !state || (n > 0 && (!P || !E))) return ORVALIS_E_ARGUMENT;
    if (!gr4j_step_divides_day(step)) return ORVALIS_E_STEP;
    if (!all_finite(params, 6)) return ORVALIS_E_PARAMS;
    Gr4jSetup setup;
    gr4j_setup(step, params, setup);
    if (!level_ok(state[0], setup.X1()) || !level_ok(state[1], setup.X3()) || !std::isfinite(state[2])
        || !missing_count_ok(state[3]) || !contents_ok(state + 4, kUh1 + kUh2))
        return ORVALIS_E_STATE;

    Contents c;
    for (int i = 0; i < kUh1; ++i) c.uh1[i] = state[4 + i];
    c.uh1[kUh1] = 0.0;
    for (int i = 0; i < kUh2; ++i) c.uh2[i] = state[4 + kUh1 + i];
    c.uh2[kUh2] = 0.0;
    gr6j_steps(setup, orvalis::models::exchange_threshold(params[4]), exponential_scale(params[5]), state, c, n, P, E, Q, S, R, Exp, F, Pr);
    for (int i = 0; i < kUh1; ++i) state[4 + i] = c.uh1[i];
    for (int i = 0; i < kUh2; ++i) state[4 + kUh1 + i] = c.uh2[i];
    return ORVALIS_OK;
}

} // extern "C"
