// GR4J daily/sub-daily rainfall-runoff model (Perrin, Michel and Andreassian,
// 2003): a production store, two unit hydrographs and a nonlinear routing
// store with a groundwater exchange term.
#include "models/missing_values.h"
#include "orvalis.h"
#include "models/sweep.h"

#include <cmath>

namespace {

constexpr int kOrdinates = 495;          // first unit hydrograph; the second has twice as many
constexpr int kParams = 4;               // the ordinate array starts with X1..X4

// Whether the time step (hours) is accepted. Below a day it must split the
// day into a positive whole number of steps; a step that is not positive or
// not a number never does.
bool step_divides_day(double hours)
{
    if (hours >= 24.0) return true;
    if (!(hours > 0.0)) return false;
    const double per_day = 24.0 / hours;
    return per_day == std::floor(per_day);
}

} // namespace

void gr4j_simulate(int n, const double* step, const double* params,
                   const double* P, const double* E, double* R_out,
                   double* S_out, double* Q_out, double* fill, double* F_out,
                   double* Pr_out, UnitHydrographSweep sweep)
{
    const double hours = *step;
    if (n > 0 && !step_divides_day(hours)) {
        Q_out[0] = -9.999;
        return;
    }
    const double c = hours >= 12.0 ? 2.25 : 4.0;

    // Parameters (clamped copies) followed by the two ordinate blocks.
    double work[1500] = {};
    double X1 = params[0], X2 = params[1], X3 = params[2], X4 = params[3];
    if (X1 < 1.0) X1 = 1.0;
    if (X2 < -50.0) X2 = -50.0;
    else if (X2 > 50.0) X2 = 50.0;
    if (X3 < 1.0) X3 = 1.0;
    if (X4 < 0.5) X4 = 0.5;
    else if (X4 > 495.0) X4 = 495.0;
    work[0] = X1;
    work[1] = X2;
    work[2] = X3;
    work[3] = X4;

    for (int k = 0; k < 2; ++k) {
        if (fill[k] <= 0.0) fill[k] = 0.001;
        else if (fill[k] > 1.0) fill[k] = 1.0;
    }
    double S = X1 * fill[0];
    double R = X3 * fill[1];

    UH1(kParams, kOrdinates, work, X4);
    UH2(kParams, kOrdinates, work, X4);
    const double* o1 = work + kParams;
    const double* o2 = work + kParams + kOrdinates;

    if (n <= 0) return;

    // Convolution states, one entry longer than the ordinates: the extra
    // entry stays 0 and stands for the state beyond the last ordinate.
    double s1[kOrdinates + 1] = {};
    double s2[2 * kOrdinates + 1] = {};
    // Only the ordinates that can be non-zero for this X4 are convolved; the
    // entries past them hold 0 at every step, as in the full-length sweep.
    const bool full = sweep == UnitHydrographSweep::full_length;
    const int n1 = active_ordinates(o1, kOrdinates);
    const int n2 = active_ordinates(o2, 2 * kOrdinates);

    const double inv_X1 = 1.0 / X1;
    const double inv_cX1 = (1.0 / X1) / c;
    const double inv_X3 = 1.0 / X3;

    int missing = 0;
    for (int t = 0; t < n; ++t) {
        double p = P[t];
        double e = E[t];
        replace_missing(p, e, missing);

        // Production store.
        double Ps, Es, net_left;
        if (p > e) {
            const double Pn = p - e;
            double W = Pn / X1;
            if (W >= 13.0) W = 13.0;
            const double T = std::tanh(W);
            const double fS = S * inv_X1;
            Ps = X1 * (1.0 - std::pow(fS, 2.0)) * T / (1.0 + fS * T);
            Es = 0.0;
            net_left = Pn - Ps;
        } else {
            const double En = e - p;
            double W = En / X1;
            if (W >= 13.0) W = 13.0;
            const double T = std::tanh(W);
            const double fS = S * inv_X1;
            Es = S * (2.0 - fS) * T / (1.0 + (1.0 - fS) * T);
            Ps = 0.0;
            net_left = 0.0;
        }
        S = S - Es + Ps;

        // Percolation.
        const double D = std::pow(1.0 + std::pow(S * inv_cX1, 4.0), 0.25);
        const double Perc = S - S / D;
        S = S / D;

        const double Pr = net_left + Perc;

        // Unit hydrographs.
        if (full) {
            for (int j = 0; j < kOrdinates - 1; ++j) s1[j] = s1[j + 1] + o1[j] * Pr;
            s1[kOrdinates - 1] = o1[kOrdinates - 1] * Pr;
            for (int k = 0; k < 2 * kOrdinates - 1; ++k) s2[k] = s2[k + 1] + o2[k] * Pr;
            s2[2 * kOrdinates - 1] = o2[2 * kOrdinates - 1] * Pr;
        } else {
            for (int j = 0; j < n1; ++j) s1[j] = s1[j + 1] + o1[j] * Pr;
            for (int k = 0; k < n2; ++k) s2[k] = s2[k + 1] + o2[k] * Pr;
        }

        // Groundwater exchange, from the routing store before its inflow.
        const double F = X2 * std::pow(R * inv_X3, 3.5);

        // Routing store.
        R = R + 0.9 * s1[0] + F;
        if (R < 0.0) R = 0.0;
        const double D2 = std::pow(1.0 + std::pow(R * inv_X3, 4.0), 0.25);
        const double Qr = R - R / D2;
        R = R / D2;

        double Qd = 0.1 * s2[0] + F;
        if (Qd <= 0.0) Qd = 0.0;

        Q_out[t] = Qr + Qd;
        S_out[t] = S;
        R_out[t] = R;
        F_out[t] = F;
        Pr_out[t] = Pr;
    }
}

extern "C" void c_GR4J(int n, const double* step, const double* params,
                       const double* P, const double* E, double* R_out,
                       double* S_out, double* Q_out, double* fill,
                       double* F_out, double* Pr_out)
{
    gr4j_simulate(n, step, params, P, E, R_out, S_out, Q_out, fill, F_out,
                  Pr_out, UnitHydrographSweep::active_ordinates);
}
