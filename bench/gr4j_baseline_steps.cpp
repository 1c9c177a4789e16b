// The baselines of the GR4J benchmarks (compiled as models/gr4j.cpp is):
// the former time stepping with the C library's tanh and pow, and the
// floor, the steps without their unit hydrograph sweep.
#include "gr4j_baseline_steps.h"

#include "internal/missing_values.h"
#include "numerics/deterministic_math.h"

#include <cmath>

namespace {

// Steps GR4J through a series, with the elementary functions and the unit hydrograph sweep chosen
// at compile time. The template steps takes a struct of static functions and a flag, and the two
// public functions at the end pick the instantiation. Within a step, the production store,
// percolation, unit hydrographs, exchange and routing store follow in that order, each using what
// the earlier ones left. Store levels are held in locals during the loop and written back after
// it, so a later call can carry on from them.
struct LibmFunctions {
    static double tanh(double x) { return std::tanh(x); }
    static double root(double x) { return std::pow(1.0 + std::pow(x, 4.0), 0.25); }
    static double power_3_5(double x) { return std::pow(x, 3.5); }
};

// Must offer the same three names as LibmFunctions, since steps calls them through Math.
struct DeterministicFunctions {
    static double tanh(double x) { return orvalis::math::tanh(x); }
    static double root(double x) { return orvalis::math::fourth_root(1.0 + orvalis::math::fourth_power(x)); }
    static double power_3_5(double x) { return orvalis::math::power_3_5(x); }
};

// The steps of gr4j_steps with the functions of Math; with Sweep the unit
// hydrograph contents are shifted down by one position a step, without it
// nothing is carried.
template <class Math, bool Sweep>
void steps(const Gr4jSetup& setup, Gr4jStores& stores, int n, const double* P, const double* E, double* R_out,
           double* S_out, double* Q_out, double* F_out, double* Pr_out)
{
    const double X1 = setup.X1(), X2 = setup.X2(), X3 = setup.X3();
    const double* o1 = setup.o1();
    const double* o2 = setup.o2();
    double* s1 = stores.s1;
    double* s2 = stores.s2;
    const int n1 = setup.n1;
    const int n2 = setup.n2;

    const double inv_X1 = 1.0 / X1;
    const double inv_cX1 = (1.0 / X1) / setup.c;
    const double inv_X3 = 1.0 / X3;

    double S = stores.S;
    double R = stores.R;
    int missing = stores.missing;
    for (int t = 0; t < n; ++t) {
        double p = P[t];
        double e = E[t];
        replace_missing(p, e, missing);

        double Ps, Es, net_left;
        if (p > e) {
            const double Pn = p - e;
            double W = Pn / X1;
            // tanh(13) is within about 1e-11 of 1, so the cap hardly alters the result while
            // bounding the argument.
            if (W >= 13.0) W = 13.0;
            const double T = Math::tanh(W);
            const double fS = S * inv_X1;
            // With X1 = 350, S = 210 and Pn = 35, fS is 0.6 and T about 0.0997, so Ps is about
            // 21.1 and 13.9 is left over. As T is at most 1, a store that starts within X1 is not
            // filled past it.
            Ps = X1 * (1.0 - fS * fS) * T / (1.0 + fS * T);
            Es = 0.0;
            net_left = Pn - Ps;
        } else {
            const double En = e - p;
            double W = En / X1;
            if (W >= 13.0) W = 13.0;
            const double T = Math::tanh(W);
            const double fS = S * inv_X1;
            Es = S * (2.0 - fS) * T / (1.0 + (1.0 - fS) * T);
            Ps = 0.0;
            net_left = 0.0;
        }
        S = S - Es + Ps;

        // D is at least 1, so percolation is never negative and the store can only fall here.
        const double D = Math::root(S * inv_cX1);
        const double Perc = S - S / D;
        S = S / D;

        const double Pr = net_left + Perc;

        double q1, q2;
        if (Sweep) {
            // Ascending order matters: s1[j + 1] must still hold the previous step's content when
            // it is read. The last pass reads s1[n1], one past the active ordinates, so that
            // position has to exist and be zero.
            for (int j = 0; j < n1; ++j) s1[j] = s1[j + 1] + o1[j] * Pr;
            for (int k = 0; k < n2; ++k) s2[k] = s2[k + 1] + o2[k] * Pr;
            q1 = s1[0];
            q2 = s2[0];
        } else {
            q1 = o1[0] * Pr;
            q2 = o2[0] * Pr;
        }

        // Uses the routing store before this step's inflow. R must not be negative, as a
        // fractional power of a negative number is NaN; the clamp below keeps that true for the
        // next step.
        const double F = X2 * Math::power_3_5(R * inv_X3);

        // Both hydrographs received the whole of Pr; the 90/10 split is applied to their outflows.
        R = R + 0.9 * q1 + F;
        if (R < 0.0) R = 0.0;
        const double D2 = Math::root(R * inv_X3);
        const double Qr = R - R / D2;
        R = R / D2;

        double Qd = 0.1 * q2 + F;
        if (Qd <= 0.0) Qd = 0.0;

        // Each output series is optional: a null pointer skips it.
        if (Q_out) Q_out[t] = Qr + Qd;
        if (S_out) S_out[t] = S;
        if (R_out) R_out[t] = R;
        if (F_out) F_out[t] = F;
        if (Pr_out) Pr_out[t] = Pr;
    }
    stores.S = S;
    stores.R = R;
    stores.missing = missing;
}

} // namespace

void gr4j_libm_steps(const Gr4jSetup& setup, Gr4jStores& stores, int n, const double* P, const double* E,
                     double* R_out, double* S_out, double* Q_out, double* F_out, double* Pr_out)
{
    steps<LibmFunctions, true>(setup, stores, n, P, E, R_out, S_out, Q_out, F_out, Pr_out);
}

void gr4j_floor_steps(Gr4jFunctions functions, const Gr4jSetup& setup, Gr4jStores& stores, int n,
                      const double* P, const double* E, double* R_out, double* S_out, double* Q_out,
                      double* F_out, double* Pr_out)
{
    // The choice is made once per call, which keeps the branch out of the time loop.
    if (functions == Gr4jFunctions::libm)
        steps<LibmFunctions, false>(setup, stores, n, P, E, R_out, S_out, Q_out, F_out, Pr_out);
    else
        steps<DeterministicFunctions, false>(setup, stores, n, P, E, R_out, S_out, Q_out, F_out, Pr_out);
}
