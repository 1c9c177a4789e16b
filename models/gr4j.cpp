// GR4J daily/sub-daily rainfall-runoff model (Perrin, Michel and Andreassian,
// 2003): a production store, two unit hydrographs and a nonlinear routing
// store with a groundwater exchange term.
#include "internal/gr4j_steps.h"
#include "internal/missing_values.h"
#include "numerics/deterministic_math.h"
#include "orvalis.h"

#include <cmath>

bool gr4j_step_divides_day(double hours)
{
    if (hours >= 24.0) return true;
    if (!(hours > 0.0)) return false;
    const double per_day = 24.0 / hours;
    return per_day == std::floor(per_day);
}

void gr4j_setup(double hours, const double* params, Gr4jSetup& setup, OrdinateBuild build)
{
    setup.c = hours >= 12.0 ? 2.25 : 4.0;
    double* work = setup.work;
    const double X1 = gr4j_capacity(params[0]), X3 = gr4j_capacity(params[2]);
    double X2 = params[1], X4 = params[3];
    if (X2 < -50.0) X2 = -50.0;
    else if (X2 > 50.0) X2 = 50.0;
    // X4 sets the number of ordinates built: one that is not a number is
    // held at the lower bound too, so that no count below is ever taken
    // from it (callers refuse such a parameter before coming here).
    if (!(X4 >= 0.5)) X4 = 0.5;
    else if (X4 > 495.0) X4 = 495.0;
    work[0] = X1;
    work[1] = X2;
    work[2] = X3;
    work[3] = X4;
    if (build == OrdinateBuild::every_position) {
        for (int i = 4; i < 1500; ++i) work[i] = 0.0;
        UH1(4, kGr4jOrdinates, work, X4);
        UH2(4, kGr4jOrdinates, work, X4);
        setup.n1 = active_ordinates(setup.o1(), kGr4jOrdinates);
        setup.n2 = active_ordinates(setup.o2(), 2 * kGr4jOrdinates);
        return;
    }
    // The S-curves reach 1 at X4 and 2 X4: ordinates from position
    // ceil(X4) (ceil(2 X4)) on are 0. Only the positions before floor(X4) + 1
    // and floor(2 X4) + 1 are computed, with the same formula; the rest of
    // each block is set to 0.
    const int m1 = static_cast<int>(std::floor(X4)) + 1 < kGr4jOrdinates ? static_cast<int>(std::floor(X4)) + 1
                                                                        : kGr4jOrdinates;
    const int floor2 = static_cast<int>(std::floor(2.0 * X4)) + 1;
    const int m2 = floor2 < 2 * kGr4jOrdinates ? floor2 : 2 * kGr4jOrdinates;
    // UH2 writes 2 count positions from index + count: count positions
    // before the second block's start, so that they begin at it.
    const int half = (m2 + 1) / 2;
    UH1(4, m1, work, X4);
    UH2(4 + kGr4jOrdinates - half, half, work, X4);
    for (int i = 4 + m1; i < 4 + kGr4jOrdinates; ++i) work[i] = 0.0;
    for (int i = 4 + kGr4jOrdinates + 2 * half; i < 4 + 3 * kGr4jOrdinates; ++i) work[i] = 0.0;
    setup.n1 = active_ordinates(setup.o1(), m1);
    setup.n2 = active_ordinates(setup.o2(), 2 * half);
}

void gr4j_empty_stores(const Gr4jSetup& setup, UnitHydrographSweep sweep, double S, double R, Gr4jStores& stores)
{
    stores.S = S;
    stores.R = R;
    stores.missing = 0;
    const bool full = sweep == UnitHydrographSweep::full_length;
    const int e1 = full ? kGr4jOrdinates : setup.n1;
    const int e2 = full ? 2 * kGr4jOrdinates : setup.n2;
    for (int i = 0; i <= e1; ++i) stores.s1[i] = 0.0;
    for (int i = 0; i <= e2; ++i) stores.s2[i] = 0.0;
}

namespace {

// Steps between two slides of a content window (below): even, so that the
// window moves by whole pairs of steps.
constexpr int kWindowSlide = 512;

// The contents of one unit hydrograph during a run, in a window sliding
// along a buffer: content j (what leaves the unit hydrograph j steps after
// the last one) is at head + j, and past the contents swept the buffer
// holds 0 (the contents beyond the last ordinate). A step moves the head on
// by one and adds each ordinate's share of the effective rainfall in place,
//     content j <- content j + 1 + ordinate j x Pr,
// the same operands in the same order as shifting every content down by
// one position, without moving them. Steps go by pairs: the first step of
// a pair only computes what leaves on it, the second what leaves on it and
// then sweeps the contents once for both,
//     content j <- (content j + 2 + ordinate j + 1 x Pr1) + ordinate j x Pr2,
// the sums the two steps make one after the other, so that each content is
// read and written once per pair. A run's last step, when the steps are odd
// in number, goes on its own. Every kWindowSlide steps the window is moved
// back to the start of the buffer, the space after it set to 0 again.
template <int Contents>
struct ContentWindow {
    alignas(16) double buffer[Contents + 1 + kWindowSlide];
    int head, count, slide;
    double first_Pr; // effective rainfall of the first step of a pair

    // Takes the first count contents of a store array, for a run of steps
    // steps (the window slides no further than the run goes).
    void load(const double* contents, int count_, int steps)
    {
        count = count_;
        slide = steps < kWindowSlide ? steps : kWindowSlide;
        head = 0;
        for (int i = 0; i < count; ++i) buffer[i] = contents[i];
        for (int i = count; i <= count + slide; ++i) buffer[i] = 0.0;
    }

    // Moves the window back to the start of the buffer when the next
    // advance steps would take it past the space set to 0.
    void make_room(int advance)
    {
        if (head + advance <= slide) return;
        for (int i = 0; i < count; ++i) buffer[i] = buffer[head + i];
        for (int i = count; i <= count + slide; ++i) buffer[i] = 0.0;
        head = 0;
    }

    // A step on its own, with effective rainfall Pr; returns what leaves on it.
    double step(const double* ordinates, double Pr)
    {
        make_room(1);
        ++head;
        double* c = buffer + head;
        for (int j = 0; j < count; ++j) c[j] = c[j] + ordinates[j] * Pr;
        return c[0];
    }

    // The first step of a pair; returns what leaves on it (content 1 plus
    // ordinate 0 x Pr, what its own sweep would leave in content 0).
    double first_of_pair(const double* ordinates, double Pr)
    {
        make_room(2);
        first_Pr = Pr;
        const double* c = buffer + head + 1;
        return count > 0 ? c[0] + ordinates[0] * Pr : c[0];
    }

    // The second step of a pair: the sweep of both steps; returns what
    // leaves on it.
    double second_of_pair(const double* ordinates, double Pr)
    {
        head += 2;
        double* c = buffer + head;
        const double Pr1 = first_Pr;
        for (int j = 0; j + 1 < count; ++j) c[j] = (c[j] + ordinates[j + 1] * Pr1) + ordinates[j] * Pr;
        // The last content takes one sum: after the first step the content
        // beyond it is still the 0 past the contents.
        if (count > 0) c[count - 1] = c[count - 1] + ordinates[count - 1] * Pr;
        return c[0];
    }

    // Writes the contents back in store order (the entries after them are
    // 0 in the store and stay so).
    void save(double* contents) const
    {
        for (int i = 0; i < count; ++i) contents[i] = buffer[head + i];
    }
};

} // namespace

void gr4j_steps(const Gr4jSetup& setup, UnitHydrographSweep sweep, Gr4jStores& stores, int contents1,
                int contents2, int n, const double* P, const double* E, double* R_out, double* S_out,
                double* Q_out, double* F_out, double* Pr_out)
{
    const double X1 = setup.X1(), X2 = setup.X2(), X3 = setup.X3();
    const double* o1 = setup.o1();
    const double* o2 = setup.o2();
    double* s1 = stores.s1;
    double* s2 = stores.s2;
    constexpr int kOrdinates = kGr4jOrdinates;
    // Only the contents that can be non-zero are swept; past them every
    // entry holds 0 at every step, as in the full-length sweep.
    const bool full = sweep == UnitHydrographSweep::full_length;
    const int n1 = contents1 > setup.n1 ? contents1 : setup.n1;
    const int n2 = contents2 > setup.n2 ? contents2 : setup.n2;

    const double inv_X1 = 1.0 / X1;
    const double inv_cX1 = (1.0 / X1) / setup.c;
    const double inv_X3 = 1.0 / X3;

    // The active-ordinates sweep in place (the full-length sweep, the
    // reference, shifts the store arrays themselves).
    ContentWindow<kOrdinates> w1;
    ContentWindow<2 * kOrdinates> w2;
    if (!full) {
        w1.load(s1, n1, n);
        w2.load(s2, n2, n);
    }

    double S = stores.S;
    double R = stores.R;
    int missing = stores.missing;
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
            const double T = orvalis::math::tanh(W);
            const double fS = S * inv_X1;
            // fS^2 as a product: what an optimising build makes of the
            // square, so that every build gives the same bits.
            Ps = X1 * (1.0 - fS * fS) * T / (1.0 + fS * T);
            // At most Pn, as tanh W <= W makes it; rounding of a net
            // rainfall near the bottom of the doubles can put it above,
            // which would leave a negative effective rainfall.
            if (Ps > Pn) Ps = Pn;
            Es = 0.0;
            net_left = Pn - Ps;
        } else {
            const double En = e - p;
            double W = En / X1;
            if (W >= 13.0) W = 13.0;
            const double T = orvalis::math::tanh(W);
            const double fS = S * inv_X1;
            Es = S * (2.0 - fS) * T / (1.0 + (1.0 - fS) * T);
            Ps = 0.0;
            net_left = 0.0;
        }
        S = S - Es + Ps;

        // Percolation.
        const double D = orvalis::math::fourth_root(1.0 + orvalis::math::fourth_power(S * inv_cX1));
        const double Perc = S - S / D;
        S = S / D;

        const double Pr = net_left + Perc;

        // Unit hydrographs: what leaves each on this step.
        double q1, q2;
        if (full) {
            for (int j = 0; j < kOrdinates - 1; ++j) s1[j] = s1[j + 1] + o1[j] * Pr;
            s1[kOrdinates - 1] = o1[kOrdinates - 1] * Pr;
            for (int k = 0; k < 2 * kOrdinates - 1; ++k) s2[k] = s2[k + 1] + o2[k] * Pr;
            s2[2 * kOrdinates - 1] = o2[2 * kOrdinates - 1] * Pr;
            q1 = s1[0];
            q2 = s2[0];
        } else if (t % 2 == 1) {
            q1 = w1.second_of_pair(o1, Pr);
            q2 = w2.second_of_pair(o2, Pr);
        } else if (t + 1 < n) {
            q1 = w1.first_of_pair(o1, Pr);
            q2 = w2.first_of_pair(o2, Pr);
        } else {
            q1 = w1.step(o1, Pr);
            q2 = w2.step(o2, Pr);
        }

        // Groundwater exchange, from the routing store before its inflow.
        const double F = X2 * orvalis::math::power_3_5(R * inv_X3);

        // Routing store.
        R = R + 0.9 * q1 + F;
        if (R < 0.0) R = 0.0;
        const double D2 = orvalis::math::fourth_root(1.0 + orvalis::math::fourth_power(R * inv_X3));
        const double Qr = R - R / D2;
        R = R / D2;

        double Qd = 0.1 * q2 + F;
        if (Qd <= 0.0) Qd = 0.0;

        if (Q_out) Q_out[t] = Qr + Qd;
        if (S_out) S_out[t] = S;
        if (R_out) R_out[t] = R;
        if (F_out) F_out[t] = F;
        if (Pr_out) Pr_out[t] = Pr;
    }
    if (!full) {
        w1.save(s1);
        w2.save(s2);
    }
    stores.S = S;
    stores.R = R;
    stores.missing = missing;
}

void gr4j_simulate(int n, const double* step, const double* params,
                   const double* P, const double* E, double* R_out,
                   double* S_out, double* Q_out, double* fill, double* F_out,
                   double* Pr_out, UnitHydrographSweep sweep)
{
    const double hours = *step;
    // A parameter that is not a number (which would pass the clamps and
    // empty the unit hydrographs) is checked before anything else, whatever
    // the length: the failure marker when there is a first flow value,
    // nothing else written, the fill fractions included.
    const bool nan_parameter = std::isnan(params[0]) || std::isnan(params[1]) || std::isnan(params[2]) ||
                               std::isnan(params[3]);
    if (nan_parameter) {
        if (n > 0) Q_out[0] = -9.999;
        return;
    }
    // A refused time step: the failure marker.
    if (n > 0 && !gr4j_step_divides_day(hours)) {
        Q_out[0] = -9.999;
        return;
    }
    Gr4jSetup setup;
    gr4j_setup(hours, params, setup,
               sweep == UnitHydrographSweep::full_length ? OrdinateBuild::every_position : OrdinateBuild::active);

    for (int k = 0; k < 2; ++k) fill[k] = gr4j_fill_fraction(fill[k]);
    if (n <= 0) return;

    Gr4jStores stores;
    gr4j_empty_stores(setup, sweep, setup.X1() * fill[0], setup.X3() * fill[1], stores);
    gr4j_steps(setup, sweep, stores, 0, 0, n, P, E, R_out, S_out, Q_out, F_out, Pr_out);
}

extern "C" void c_GR4J(int n, const double* step, const double* params,
                       const double* P, const double* E, double* R_out,
                       double* S_out, double* Q_out, double* fill,
                       double* F_out, double* Pr_out)
{
    gr4j_simulate(n, step, params, P, E, R_out, S_out, Q_out, fill, F_out,
                  Pr_out, UnitHydrographSweep::active_ordinates);
}
