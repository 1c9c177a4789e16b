// GR2M monthly rainfall-runoff model (Mouelhi et al., 2006): a production
// store and a routing store of fixed capacity scale 60 with a groundwater
// exchange multiplier. The time step length only sets the percolation scale.
#include "models/gr2m_steps.h"
#include "internal/missing_values.h"
#include "numerics/deterministic_math.h"
#include "orvalis.h"

#include <cmath>

double gr2m_percolation_factor(double hours)
{
    if (hours < 12.0) return 4.0;
    if (hours < 240.0) return 2.25;
    return 1.0;
}

void gr2m_setup(double hours, const double* params, Gr2mSetup& setup)
{
    setup.K = gr2m_percolation_factor(hours);
    const double X1 = gr2m_capacity(params[0]);
    double X2 = params[1];
    if (X2 < 0.0) X2 = 0.0;
    else if (X2 > 10.0) X2 = 10.0;
    setup.X1 = X1;
    setup.X2 = X2;
}

void gr2m_steps(const Gr2mSetup& setup, Gr2mStores& stores, int n, const double* P_in,
                const double* E_in, double* R_out, double* S_out, double* Q_out, double* F_out,
                double* Pr_out)
{
    const double K = setup.K, X1 = setup.X1, X2 = setup.X2;
    constexpr double kRoutingScale = kGr2mRoutingScale;
    double S = stores.S;
    double R = stores.R;
    int missing = stores.missing;
    for (int i = 0; i < n; ++i) {
        double P = P_in[i];
        double E = E_in[i];
        replace_missing(P, E, missing);

        // Production store.
        const double s = S / X1;
        double Ps, Es, net_left;
        if (P > E) {
            const double Pn = P - E;
            double w = Pn / X1;
            if (w >= 13.0) w = 13.0;
            const double t = orvalis::math::tanh(w);
            Ps = X1 * (1.0 - s * s) * t / (1.0 + s * t);
            // At most Pn, as tanh w <= w makes it (rounding near the bottom
            // of the doubles can go above and leave a negative rainfall).
            if (Ps > Pn) Ps = Pn;
            Es = 0.0;
            net_left = Pn - Ps;
        } else {
            const double En = E - P;
            double w = En / X1;
            if (w >= 13.0) w = 13.0;
            const double t = orvalis::math::tanh(w);
            Es = S * (2.0 - s) * t / (1.0 + (1.0 - s) * t);
            Ps = 0.0;
            net_left = 0.0;
        }
        S = S + Ps - Es;

        // Percolation.
        const double S2 = S / orvalis::math::cube_root(1.0 + orvalis::math::cube(S / (K * X1)));
        const double perc = S - S2;
        S = S2;

        const double Pr = net_left + perc;

        // Routing store and exchange.
        const double R1 = R + Pr;
        const double F = (X2 - 1.0) * R1;
        const double R2 = R1 + F;
        const double Q = R2 * R2 / (R2 + kRoutingScale);
        R = R2 - Q;

        if (Q_out) Q_out[i] = Q;
        if (S_out) S_out[i] = S;
        if (R_out) R_out[i] = R;
        if (F_out) F_out[i] = F;
        if (Pr_out) Pr_out[i] = Pr;
    }
    stores.S = S;
    stores.R = R;
    stores.missing = missing;
}

extern "C" void c_GR2M(int n, const double* step, const double* params,
                       const double* P_in, const double* E_in, double* R_out,
                       double* S_out, double* Q_out, double* fill,
                       double* F_out, double* Pr_out)
{
    // A parameter that is not a number, checked before anything else
    // whatever the length: the failure marker in the first flow value when
    // there is one, nothing else written, the fill fractions included.
    if (std::isnan(params[0]) || std::isnan(params[1])) {
        if (n > 0) Q_out[0] = -9.999;
        return;
    }
    // A time step that is not positive: the failure marker, nothing else.
    if (n > 0 && *step <= 0.0) {
        Q_out[0] = -9.999;
        return;
    }
    Gr2mSetup setup;
    gr2m_setup(*step, params, setup);

    for (int k = 0; k < 2; ++k) fill[k] = gr2m_fill_fraction(fill[k]);
    if (n <= 0) return;
    Gr2mStores stores{setup.X1 * fill[0], kGr2mRoutingScale * fill[1], 0};
    gr2m_steps(setup, stores, n, P_in, E_in, R_out, S_out, Q_out, F_out, Pr_out);
}
