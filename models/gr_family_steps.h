// The stores shared by GR5J and GR6J (Le Moine, 2008; Pushpalatha et al.,
// 2011): GR4J's production store and percolation, its nonlinear routing
// store, and the exchange with a threshold, F = X2 (R / X3 - X5).
#ifndef ORVALIS_MODELS_GR_FAMILY_STEPS_H
#define ORVALIS_MODELS_GR_FAMILY_STEPS_H

#include "numerics/deterministic_math.h"

namespace orvalis::models {

// The exchange threshold X5 as the models take it, a fraction of X3 held
// within -1e6 .. 1e6: the level ratio R / X3 lies in [0, 1), so a threshold
// beyond only scales the exchange, and the largest thresholds would make
// X2 (R / X3 - X5) infinite.
inline double exchange_threshold(double x5)
{
    return x5 < -1e6 ? -1e6 : (x5 > 1e6 ? 1e6 : x5);
}

// One step of the production store of capacity X1 at level S, with net
// rainfall or net evaporation from p and e (missing values already
// replaced): S is left at its level after percolation, and the effective
// rainfall (net rainfall not stored plus percolation) is returned.
// inv_cX1 is 1 / (c X1), c the percolation factor of the step (2.25 from
// 12 hours up, 4 below). Percolation S (1 - (1 + (S / (c X1))^4)^(-1/4))
// is written with the powers of numerics/deterministic_math.h, as GR4J's.
inline double production_step(double& S, double p, double e, double X1, double inv_X1, double inv_cX1)
{
    double Ps = 0.0, Es = 0.0, net_left = 0.0;
    const double fS = S * inv_X1;
    if (p > e) {
        const double Pn = p - e;
        double W = Pn / X1;
        if (W >= 13.0) W = 13.0;
        const double T = orvalis::math::tanh(W);
        Ps = X1 * (1.0 - fS * fS) * T / (1.0 + fS * T);
        // At most Pn, as tanh W <= W makes it (rounding near the bottom of
        // the doubles can go above and leave a negative effective rainfall).
        if (Ps > Pn) Ps = Pn;
        net_left = Pn - Ps;
    } else {
        const double En = e - p;
        double W = En / X1;
        if (W >= 13.0) W = 13.0;
        const double T = orvalis::math::tanh(W);
        Es = S * (2.0 - fS) * T / (1.0 + (1.0 - fS) * T);
    }
    S = S - Es + Ps;
    const double D = orvalis::math::fourth_root(1.0 + orvalis::math::fourth_power(S * inv_cX1));
    const double Perc = S - S / D;
    S = S / D;
    return net_left + Perc;
}

// The routing store of reference capacity X3 at level R takes inflow and
// the exchange F (held at 0 when a loss would empty it below 0), then
// releases R (1 - (1 + (R / X3)^4)^(-1/4)). Returns the outflow; taken
// receives the exchange the store actually took.
inline double routing_step(double& R, double inflow, double F, double inv_X3, double& taken)
{
    const double before = R + inflow;
    double level = before + F;
    if (level < 0.0) level = 0.0;
    taken = level - before;
    const double D = orvalis::math::fourth_root(1.0 + orvalis::math::fourth_power(level * inv_X3));
    const double Qr = level - level / D;
    R = level / D;
    return Qr;
}

// The direct flow: the inflow with the exchange, never below 0; taken
// receives the exchange it actually took.
inline double direct_flow(double inflow, double F, double& taken)
{
    double Qd = inflow + F;
    if (Qd <= 0.0) Qd = 0.0;
    taken = Qd - inflow;
    return Qd;
}

} // namespace orvalis::models

#endif
