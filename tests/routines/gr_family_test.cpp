// GR5J, GR6J and GR1A: hand-worked steps, the water balance over the
// shared catchment's record, split runs equal to the whole run to the bit,
// the exponential store far from 0, and the arguments and states refused.
#include "orvalis.h"
#include "tests/support/fitting_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using fitting_data::Catchment;

enum class Model { gr5j, gr6j, gr1a };

const char* name_of(Model m)
{
    return m == Model::gr5j ? "GR5J" : m == Model::gr6j ? "GR6J" : "GR1A";
}

int state_length(Model m)
{
    return m == Model::gr5j   ? ORVALIS_GR5J_STATE_LENGTH
           : m == Model::gr6j ? ORVALIS_GR6J_STATE_LENGTH
                              : ORVALIS_GR1A_STATE_LENGTH;
}

// Every result a run gives, n values each (GR1A: flow only).
struct Results {
    std::vector<double> Q, S, R, Exp, F, Pr;
    explicit Results(std::size_t n) : Q(n), S(n), R(n), Exp(n), F(n), Pr(n) {}
};

int initial_state(Model m, const std::vector<double>& X, std::vector<double>& state, const double* fill = nullptr)
{
    const double given[2] = {0.6, 0.7};
    state.assign(static_cast<std::size_t>(state_length(m)), 0.0);
    if (!fill) fill = given;
    switch (m) {
    case Model::gr5j: return orvalis_gr5j_initial_state(X.data(), fill, state.data());
    case Model::gr6j: return orvalis_gr6j_initial_state(X.data(), fill, state.data());
    case Model::gr1a: return orvalis_gr1a_initial_state(X.data(), fill, state.data());
    }
    return ORVALIS_E_ARGUMENT;
}

// Runs steps [first, last) of P and E from state into r.
int run(Model m, double step, const std::vector<double>& X, const std::vector<double>& P, const std::vector<double>& E,
        int first, int last, std::vector<double>& state, Results& r)
{
    const int n = last - first;
    const double *p = P.data() + first, *e = E.data() + first;
    switch (m) {
    case Model::gr5j:
        return orvalis_gr5j_run(n, step, X.data(), p, e, state.data(), r.Q.data() + first, r.S.data() + first,
                                r.R.data() + first, r.F.data() + first, r.Pr.data() + first);
    case Model::gr6j:
        return orvalis_gr6j_run(n, step, X.data(), p, e, state.data(), r.Q.data() + first, r.S.data() + first,
                                r.R.data() + first, r.Exp.data() + first, r.F.data() + first, r.Pr.data() + first);
    case Model::gr1a: return orvalis_gr1a_run(n, step, X.data(), p, e, state.data(), r.Q.data() + first);
    }
    return ORVALIS_E_ARGUMENT;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool same_run(const Results& a, const Results& b)
{
    return same_bits(a.Q, b.Q) && same_bits(a.S, b.S) && same_bits(a.R, b.R) && same_bits(a.Exp, b.Exp)
           && same_bits(a.F, b.F) && same_bits(a.Pr, b.Pr);
}

double sum(const std::vector<double>& v, std::size_t from = 0, std::size_t to = std::string::npos)
{
    double s = 0.0;
    for (std::size_t i = from; i < v.size() && i < to; ++i) s += v[i];
    return s;
}

// Water travelling in the unit hydrographs of a state: past the first
// entry of each (what left on the last step), in the shares each takes.
double travelling(Model m, const std::vector<double>& state)
{
    if (m == Model::gr5j) return sum(state, 4, 3 + ORVALIS_GR5J_UH_LENGTH);
    const std::size_t uh2 = 4 + ORVALIS_GR6J_UH1_LENGTH;
    return 0.9 * sum(state, 5, uh2) + 0.1 * sum(state, uh2 + 1, uh2 + ORVALIS_GR6J_UH2_LENGTH);
}

// Annual totals of the daily series, calendar years of 365 or 366 days
// from its first day (1 January 1984).
Catchment annual(const Catchment& daily)
{
    Catchment years;
    std::size_t day = 0;
    for (int year = 1984; day < daily.P.size(); ++year) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const std::size_t days = leap ? 366 : 365;
        if (day + days > daily.P.size()) break;
        years.P.push_back(sum(daily.P, day, day + days));
        years.E.push_back(sum(daily.E, day, day + days));
        day += days;
    }
    return years;
}

TEST(GrFamily, HandWorkedSteps)
{
    // X1 100, X3 50, X4 0.5 (both unit hydrographs empty within the step),
    // X5 0.3, X6 5; from S 40, R 20, Exp -3, one day of 10 mm of rainfall
    // and 2 mm of PE. Worked with powers and the plain exponential law:
    // Pn 8, Ps = 100 (1 - 0.4^2) tanh(0.08) / (1 + 0.4 tanh(0.08)),
    // percolation of S (1 - (1 + (S / 225)^4)^(-1/4)); F = X2 (20 / 50 - 0.3).
    // With X2 = -5 the loss of 0.5 takes the direct flow (0.1 Pr) to 0.
    struct Case {
        Model model;
        double X2;
        double Q, R, Exp, F;
    };
    const Case cases[] = {
        {Model::gr5j, 1.0, 0.43102644570339571, 21.291951430700824, 0.0, 0.2},
        {Model::gr5j, -5.0, 0.15545702675811529, 20.715223062005681, 0.0, -0.65229778764042157},
        {Model::gr6j, 1.0, 2.836543471824478, 20.765043894765736, -4.7786094901859988, 0.3},
        {Model::gr6j, -5.0, 2.3409354280416901, 20.186070629898012, -5.15632596917591, -1.1522977876404217},
    };
    const std::vector<double> P = {10.0}, E = {2.0};
    for (const Case& c : cases) {
        std::vector<double> X = {100.0, c.X2, 50.0, 0.5, 0.3};
        if (c.model == Model::gr6j) X.push_back(5.0);
        std::vector<double> state;
        ASSERT_EQ(initial_state(c.model, X, state), ORVALIS_OK);
        state[0] = 40.0;
        state[1] = 20.0;
        if (c.model == Model::gr6j) state[2] = -3.0;
        Results r(1);
        ASSERT_EQ(run(c.model, 24.0, X, P, E, 0, 1, state, r), ORVALIS_OK);
        const std::string what = std::string(name_of(c.model)) + " X2 " + std::to_string(c.X2);
        EXPECT_NEAR(r.S[0], 46.477022123595788, 1e-12) << what;
        EXPECT_NEAR(r.Pr[0], 1.5229778764042152, 1e-12) << what;
        EXPECT_NEAR(r.Q[0], c.Q, 1e-12) << what;
        EXPECT_NEAR(r.R[0], c.R, 1e-12) << what;
        EXPECT_NEAR(r.F[0], c.F, 1e-12) << what;
        if (c.model == Model::gr6j) {
            EXPECT_NEAR(r.Exp[0], c.Exp, 1e-12) << what;
        }
    }

    // GR1A, X 0.7: the first year takes its own rainfall as the year
    // before's; a year without rainfall gives no flow.
    const std::vector<double> Py = {800.0, 1000.0, 0.0}, Ey = {700.0, 650.0, 600.0};
    std::vector<double> state;
    ASSERT_EQ(initial_state(Model::gr1a, {0.7}, state), ORVALIS_OK);
    Results r(3);
    ASSERT_EQ(run(Model::gr1a, 8760.0, {0.7}, Py, Ey, 0, 3, state, r), ORVALIS_OK);
    EXPECT_NEAR(r.Q[0], 382.15033672670921, 1e-10);
    EXPECT_NEAR(r.Q[1], 564.3139323202995, 1e-10);
    EXPECT_EQ(r.Q[2], 0.0);
    EXPECT_EQ(state, (std::vector<double>{0.0, 1.0, 0.0}));
}

struct BalanceCase {
    Model model;
    std::vector<double> X;
};

TEST(GrFamily, WaterBalanceClosesOverTheCatchmentRecord)
{
    const Catchment c = fitting_data::observed_daily();
    if (c.P.empty()) GTEST_SKIP() << "the shared catchment series is not there";
    const int n = static_cast<int>(c.P.size());
    // Gains and losses, thresholds inside and outside the store's range,
    // slow and fast unit hydrographs, a narrow and a wide exponential store.
    const BalanceCase cases[] = {
        {Model::gr5j, {300.0, 0.8, 80.0, 1.8, 0.4}},       {Model::gr5j, {150.0, -3.0, 30.0, 6.5, 0.9}},
        {Model::gr5j, {900.0, 2.0, 300.0, 0.7, 0.0}},      {Model::gr6j, {300.0, 0.8, 80.0, 1.8, 0.4, 10.0}},
        {Model::gr6j, {150.0, -3.0, 30.0, 6.5, 0.9, 0.3}}, {Model::gr6j, {900.0, 2.0, 300.0, 12.0, 0.1, 150.0}},
    };
    double rainfall = 0.0;
    for (double p : c.P) rainfall += p; // the record has no gap
    for (const BalanceCase& b : cases) {
        std::vector<double> state;
        ASSERT_EQ(initial_state(b.model, b.X, state), ORVALIS_OK);
        const std::vector<double> start = state;
        Results r(n);
        ASSERT_EQ(run(b.model, 24.0, b.X, c.P, c.E, 0, n, state, r), ORVALIS_OK);
        const double dS = state[0] - start[0], dR = state[1] - start[1];
        const double dExp = b.model == Model::gr6j ? state[2] - start[2] : 0.0;
        // Actual evaporation: what left the production store other than as
        // effective rainfall.
        const double evaporation = rainfall - sum(r.Pr) - dS;
        const double residual = rainfall - evaporation + sum(r.F) - sum(r.Q)
                                - (dS + dR + dExp + travelling(b.model, state) - travelling(b.model, start));
        EXPECT_LE(std::fabs(residual), 1e-9 * rainfall) << name_of(b.model) << " X2 " << b.X[1];
        EXPECT_GE(evaporation, 0.0);
        for (int t = 0; t < n; ++t) ASSERT_GE(r.Q[t], 0.0) << name_of(b.model) << " step " << t;
    }

    // GR1A on the annual totals: the flow of each year is a part of its
    // rainfall, the rest evaporated.
    const Catchment years = annual(c);
    ASSERT_GE(years.P.size(), 25u);
    for (double X : {0.3, 0.7, 2.5}) {
        std::vector<double> state;
        ASSERT_EQ(initial_state(Model::gr1a, {X}, state), ORVALIS_OK);
        Results r(years.P.size());
        ASSERT_EQ(run(Model::gr1a, 8760.0, {X}, years.P, years.E, 0, static_cast<int>(years.P.size()), state, r),
                  ORVALIS_OK);
        for (std::size_t k = 0; k < years.P.size(); ++k) {
            EXPECT_GT(r.Q[k], 0.0) << k;
            EXPECT_LT(r.Q[k], years.P[k]) << k;
        }
    }
}

// Missing values in runs of seven around the given steps, so that the
// count of missing values crosses the splits and passes five.
Catchment with_gaps(Catchment c, const std::vector<int>& around)
{
    for (int s : around)
        for (int t = s - 3; t < s + 4 && t < static_cast<int>(c.P.size()); ++t) {
            if (t < 0) continue;
            if (t % 2 == 0)
                c.P[t] = -1.0;
            else
                c.E[t] = std::numeric_limits<double>::quiet_NaN();
        }
    return c;
}

struct SplitCase {
    Model model;
    double step;
    std::vector<double> X;
    int n;
};

TEST(GrFamily, SplitRunsEqualTheWholeRunToTheBit)
{
    const SplitCase cases[] = {
        {Model::gr5j, 24.0, {350.0, -0.6, 90.0, 1.7, 0.5}, 1500},
        {Model::gr5j, 1.0, {300.0, 0.02, 60.0, 40.0, 0.2}, 3000}, // hourly, a long unit hydrograph
        {Model::gr6j, 24.0, {350.0, -0.6, 90.0, 1.7, 0.5, 8.0}, 1500},
        {Model::gr6j, 3.0, {500.0, 0.1, 100.0, 300.0, 0.3, 40.0}, 2000},
        {Model::gr1a, 8760.0, {0.7}, 60},
        {Model::gr1a, 8784.0, {1.9}, 40},
    };
    for (const SplitCase& sc : cases) {
        const std::vector<int> splits = {1, 2, 5, 17, sc.n / 3, sc.n / 2, sc.n - 1};
        Catchment c = with_gaps(fitting_data::synthetic(sc.n, sc.step, 777u), splits);
        if (sc.model == Model::gr1a)
            for (std::size_t k = 0; k < c.P.size(); ++k) {
                c.P[k] *= 365.0;
                c.E[k] *= 365.0;
            }
        std::vector<double> state;
        ASSERT_EQ(initial_state(sc.model, sc.X, state), ORVALIS_OK);
        Results whole(sc.n);
        ASSERT_EQ(run(sc.model, sc.step, sc.X, c.P, c.E, 0, sc.n, state, whole), ORVALIS_OK);
        const std::vector<double> end_state = state;
        for (int split : splits) {
            ASSERT_EQ(initial_state(sc.model, sc.X, state), ORVALIS_OK);
            Results pieces(sc.n);
            ASSERT_EQ(run(sc.model, sc.step, sc.X, c.P, c.E, 0, split, state, pieces), ORVALIS_OK);
            ASSERT_EQ(run(sc.model, sc.step, sc.X, c.P, c.E, split, sc.n, state, pieces), ORVALIS_OK);
            EXPECT_TRUE(same_run(pieces, whole)) << name_of(sc.model) << " split at " << split;
            EXPECT_TRUE(same_bits(state, end_state)) << name_of(sc.model) << " split at " << split;
        }
        // Cut at every step.
        ASSERT_EQ(initial_state(sc.model, sc.X, state), ORVALIS_OK);
        Results steps(sc.n);
        for (int t = 0; t < sc.n; ++t)
            ASSERT_EQ(run(sc.model, sc.step, sc.X, c.P, c.E, t, t + 1, state, steps), ORVALIS_OK);
        EXPECT_TRUE(same_run(steps, whole)) << name_of(sc.model) << " step by step";
    }
}

TEST(GrFamily, ExponentialStoreStaysFiniteFarFromZero)
{
    // The plain law X6 log(1 + exp(L / X6)) overflows for L / X6 beyond
    // about 709 and loses the outflow to rounding far below 0.
    const std::vector<double> X = {300.0, 0.0, 80.0, 1.5, 0.4, 0.01};
    const std::vector<double> P = {0.0}, E = {0.0};
    struct Level {
        double L, Q, left;
    };
    // A level of 1e6 mm leaves entirely (what stays is -X6 log1p(exp(-1e8)),
    // -0); at -1e6 mm nothing leaves; at 0 half the store's scale, X6 log 2.
    const Level levels[] = {{1e6, 1e6, 0.0}, {-1e6, 0.0, -1e6}, {0.0, 0.01 * std::log(2.0), -0.01 * std::log(2.0)}};
    for (const Level& l : levels) {
        std::vector<double> state;
        ASSERT_EQ(initial_state(Model::gr6j, X, state), ORVALIS_OK);
        state[0] = 0.0; // no percolation: the store takes nothing in
        state[1] = 0.0;
        state[2] = l.L;
        Results r(1);
        ASSERT_EQ(run(Model::gr6j, 24.0, X, P, E, 0, 1, state, r), ORVALIS_OK);
        EXPECT_NEAR(r.Q[0], l.Q, 1e-12 * (1.0 + std::fabs(l.Q))) << l.L;
        EXPECT_NEAR(state[2], l.left, 1e-15 * (1.0 + std::fabs(l.left))) << l.L;
    }
}

// An exchange threshold far outside the store's range is held at 1e6 (as
// X2 is held at 50): the largest finite X5 would make the exchange infinite
// and every level NaN. The run equals the run at the bound, its results are
// finite and its state is accepted by a continued run.
TEST(GrFamily, ExchangeThresholdHeldWithinItsBound)
{
    const std::vector<double> P = {12.0, 0.0, 30.0, 4.0, 0.0, 0.0, 8.0, 1.0};
    const std::vector<double> E = {1.0, 2.0, 0.5, 3.0, 4.0, 2.0, 1.0, 0.0};
    const double huge = std::numeric_limits<double>::max();
    const struct {
        Model model;
        double X2, X5, bound;
    } cases[] = {
        {Model::gr5j, -5.0, huge, 1e6},  {Model::gr5j, 5.0, -huge, -1e6},
        {Model::gr6j, -5.0, huge, 1e6},  {Model::gr6j, 5.0, -huge, -1e6},
        {Model::gr6j, 5.0, huge, 1e6},
    };
    const int n = static_cast<int>(P.size());
    for (const auto& c : cases) {
        std::vector<double> X = {300.0, c.X2, 80.0, 1.8, c.X5}, at_bound = {300.0, c.X2, 80.0, 1.8, c.bound};
        if (c.model == Model::gr6j) {
            X.push_back(10.0);
            at_bound.push_back(10.0);
        }
        std::vector<double> state, bound_state;
        ASSERT_EQ(initial_state(c.model, X, state), ORVALIS_OK);
        ASSERT_EQ(initial_state(c.model, at_bound, bound_state), ORVALIS_OK);
        Results r(n), expected(n);
        ASSERT_EQ(run(c.model, 24.0, X, P, E, 0, n, state, r), ORVALIS_OK);
        ASSERT_EQ(run(c.model, 24.0, at_bound, P, E, 0, n, bound_state, expected), ORVALIS_OK);
        EXPECT_TRUE(same_run(r, expected)) << name_of(c.model) << " X5 " << c.X5;
        EXPECT_TRUE(same_bits(state, bound_state)) << name_of(c.model) << " X5 " << c.X5;
        for (int t = 0; t < n; ++t) EXPECT_TRUE(std::isfinite(r.Q[t]) && std::isfinite(r.F[t])) << t;
        Results more(n);
        EXPECT_EQ(run(c.model, 24.0, X, P, E, 0, n, state, more), ORVALIS_OK) << name_of(c.model);
    }
}

TEST(GrFamily, RefusedArgumentsAndStatesWriteNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> P(3, 5.0), E(3, 1.0);
    struct Refusal {
        Model model;
        double step;
        std::vector<double> X;
        int entry; // state entry damaged, -1: none
        double value;
        int status;
    };
    const std::vector<double> X5 = {300.0, 0.5, 80.0, 1.7, 0.4}, X6 = {300.0, 0.5, 80.0, 1.7, 0.4, 8.0};
    const Refusal cases[] = {
        {Model::gr5j, 5.0, X5, -1, 0.0, ORVALIS_E_STEP}, // does not divide the day
        {Model::gr6j, 0.0, X6, -1, 0.0, ORVALIS_E_STEP},
        {Model::gr1a, 720.0, {0.7}, -1, 0.0, ORVALIS_E_STEP}, // a month
        {Model::gr1a, nan, {0.7}, -1, 0.0, ORVALIS_E_STEP},
        {Model::gr5j, 24.0, {300.0, 0.5, 80.0, 1.7, nan}, -1, 0.0, ORVALIS_E_PARAMS},
        {Model::gr6j, 24.0, {300.0, 0.5, 80.0, 1.7, 0.4, INFINITY}, -1, 0.0, ORVALIS_E_PARAMS},
        {Model::gr1a, 8760.0, {nan}, -1, 0.0, ORVALIS_E_PARAMS},
        {Model::gr5j, 24.0, X5, 0, 301.0, ORVALIS_E_STATE},  // S above X1
        {Model::gr5j, 24.0, X5, 2, 6.0, ORVALIS_E_STATE},    // missing count
        {Model::gr5j, 24.0, X5, 500, -1.0, ORVALIS_E_STATE}, // negative content
        {Model::gr6j, 24.0, X6, 2, nan, ORVALIS_E_STATE},    // exponential store
        {Model::gr6j, 24.0, X6, 1400, INFINITY, ORVALIS_E_STATE},
        {Model::gr1a, 8760.0, {0.7}, 1, 0.5, ORVALIS_E_STATE},   // neither start nor continued
        {Model::gr1a, 8760.0, {0.7}, 0, 400.0, ORVALIS_E_STATE}, // a year before at the start
    };
    for (const Refusal& c : cases) {
        std::vector<double> state;
        const int init = initial_state(c.model, c.X, state);
        if (c.status == ORVALIS_E_PARAMS) {
            EXPECT_EQ(init, ORVALIS_E_PARAMS) << name_of(c.model);
            ASSERT_EQ(initial_state(c.model, {300.0, 0.5, 80.0, 1.7, 0.4, 8.0}, state), ORVALIS_OK);
        } else {
            ASSERT_EQ(init, ORVALIS_OK);
        }
        if (c.entry >= 0) state[static_cast<std::size_t>(c.entry)] = c.value;
        const std::vector<double> before = state;
        Results r(3);
        for (auto* v : {&r.Q, &r.S, &r.R, &r.Exp, &r.F, &r.Pr}) v->assign(3, -777.0);
        EXPECT_EQ(run(c.model, c.step, c.X, P, E, 0, 3, state, r), c.status) << name_of(c.model) << " " << c.entry;
        EXPECT_TRUE(same_bits(state, before) || std::isnan(c.value)) << name_of(c.model);
        EXPECT_EQ(r.Q, std::vector<double>(3, -777.0)) << name_of(c.model);
    }
    const double fill_nan[2] = {nan, 0.5};
    std::vector<double> state;
    EXPECT_EQ(initial_state(Model::gr5j, {300.0, 0.5, 80.0, 1.7, 0.4}, state, fill_nan), ORVALIS_E_STATE);
    EXPECT_EQ(initial_state(Model::gr6j, {300.0, 0.5, 80.0, 1.7, 0.4, 8.0}, state, fill_nan), ORVALIS_E_STATE);
}

} // namespace
