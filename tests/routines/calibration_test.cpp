// Calibration: known parameters recovered from flows the model made, the
// best criterion of a thorough multi-start search reached on observed
// flows, results independent of the number of threads, and the problems
// that are refused before any run.
#include "orvalis.h"
#include "tests/support/fitting_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using fitting_data::Catchment;

// Runs the chosen model over the whole catchment from a fresh initial state and returns one flow
// per step. A model code that is none of the four named falls through to GR1A, so a new model
// needs its own branch here or it would be run as GR1A.
std::vector<double> simulate(int model, double step, const double* params, const Catchment& c)
{
    const int n = static_cast<int>(c.P.size());
    std::vector<double> Q(n);
    // These fills must stay equal to those set in problem(). Flows made from another starting
    // store level would differ from what the calibration simulates, and the true parameters would
    // no longer give a perfect fit.
    const double fill[2] = {0.6, 0.7};
    if (model == ORVALIS_MODEL_GR4J) {
        std::vector<double> state(ORVALIS_GR4J_STATE_LENGTH);
        orvalis_gr4j_initial_state(params, fill, state.data());
        orvalis_gr4j_run(n, step, params, c.P.data(), c.E.data(), state.data(), Q.data(), nullptr, nullptr,
                         nullptr, nullptr);
    } else if (model == ORVALIS_MODEL_GR2M) {
        double state[ORVALIS_GR2M_STATE_LENGTH];
        orvalis_gr2m_initial_state(params, fill, state);
        orvalis_gr2m_run(n, step, params, c.P.data(), c.E.data(), state, Q.data(), nullptr, nullptr, nullptr,
                         nullptr);
    } else if (model == ORVALIS_MODEL_GR5J) {
        std::vector<double> state(ORVALIS_GR5J_STATE_LENGTH);
        orvalis_gr5j_initial_state(params, fill, state.data());
        orvalis_gr5j_run(n, step, params, c.P.data(), c.E.data(), state.data(), Q.data(), nullptr, nullptr, nullptr,
                         nullptr);
    } else if (model == ORVALIS_MODEL_GR6J) {
        std::vector<double> state(ORVALIS_GR6J_STATE_LENGTH);
        orvalis_gr6j_initial_state(params, fill, state.data());
        orvalis_gr6j_run(n, step, params, c.P.data(), c.E.data(), state.data(), Q.data(), nullptr, nullptr, nullptr,
                         nullptr, nullptr);
    } else {
        double state[ORVALIS_GR1A_STATE_LENGTH];
        orvalis_gr1a_initial_state(params, fill, state);
        orvalis_gr1a_run(n, step, params, c.P.data(), c.E.data(), state, Q.data());
    }
    return Q;
}

// Builds a problem that borrows the series of c: it holds raw pointers into its vectors, so c must
// outlive the problem and must not be resized while the problem is in use.
orvalis_calibration problem(int model, double step, const Catchment& c, int warmup, int criterion = ORVALIS_NSE,
                            int transform = ORVALIS_TRANSFORM_NONE)
{
    // The empty braces zero every field, so seed and max_runs are 0 and the bounds are null unless
    // a test sets them. Those zeros ask for the defaults, which is why tests without an allowance
    // compare runs with orvalis_default_runs.
    orvalis_calibration pb{};
    pb.model = model;
    pb.step = step;
    pb.n = static_cast<int>(c.P.size());
    pb.P = c.P.data();
    pb.E = c.E.data();
    pb.Qobs = c.Q.data();
    pb.fill[0] = 0.6;
    pb.fill[1] = 0.7;
    pb.warmup = warmup;
    // The end is exclusive: n evaluates up to the last step, while n + 1 is refused in the table
    // of refusals below.
    pb.end = pb.n;
    pb.criterion = criterion;
    pb.transform = transform;
    return pb;
}

// Calibrates a problem that is expected to be accepted. The check is an EXPECT because a function
// that returns a value cannot use ASSERT, so after a failure the caller still goes on with
// whatever the call left in r.
orvalis_calibration_result calibrate(const orvalis_calibration& pb)
{
    // Scratch space of one double per step, owned here and dropped on return; the result does not
    // refer to it.
    std::vector<double> work(pb.n);
    orvalis_calibration_result r;
    EXPECT_EQ(orvalis_calibrate(&pb, work.data(), &r), ORVALIS_OK);
    return r;
}

bool same_result(const orvalis_calibration_result& a, const orvalis_calibration_result& b)
{
    return std::memcmp(a.params, b.params, sizeof a.params) == 0 && a.runs == b.runs &&
           std::memcmp(&a.score.value, &b.score.value, sizeof(double)) == 0 && a.status == b.status;
}

TEST(Calibration, RecoversTheParametersThatMadeTheFlows)
{
    // Criteria that are smooth at a perfect fit (KGE is a cone there, and
    // is checked on observed flows below).
    struct Case {
        int model;
        double step;
        // The length of this vector decides how many parameters are compared, so it must match the
        // number the model takes.
        std::vector<double> truth;
        int n, warmup, criterion, transform;
    };
    const Case cases[] = {
        {ORVALIS_MODEL_GR4J, 24.0, {350.0, -0.8, 90.0, 1.7}, 2200, 365, ORVALIS_NSE, ORVALIS_TRANSFORM_NONE},
        {ORVALIS_MODEL_GR4J, 24.0, {900.0, 2.0, 35.0, 4.2}, 2200, 365, ORVALIS_NSE, ORVALIS_TRANSFORM_NONE},
        {ORVALIS_MODEL_GR4J, 24.0, {180.0, 0.3, 250.0, 0.9}, 2200, 365, ORVALIS_RMSE, ORVALIS_TRANSFORM_NONE},
        {ORVALIS_MODEL_GR4J, 24.0, {500.0, -2.0, 60.0, 3.1}, 2200, 365, ORVALIS_NSE, ORVALIS_TRANSFORM_SQRT},
        {ORVALIS_MODEL_GR2M, 720.0, {400.0, 0.8}, 240, 12, ORVALIS_NSE, ORVALIS_TRANSFORM_NONE},
        {ORVALIS_MODEL_GR2M, 720.0, {1500.0, 1.3}, 240, 12, ORVALIS_NSE, ORVALIS_TRANSFORM_SQRT},
        {ORVALIS_MODEL_GR5J, 24.0, {350.0, -0.8, 90.0, 1.7, 0.3}, 2200, 365, ORVALIS_NSE, ORVALIS_TRANSFORM_NONE},
        {ORVALIS_MODEL_GR6J, 24.0, {350.0, 0.6, 90.0, 2.3, 0.5, 12.0}, 2200, 365, ORVALIS_NSE, ORVALIS_TRANSFORM_NONE},
    };
    for (const Case& k : cases) {
        // The seed is fixed, so cases of equal length share the same weather and differ in model,
        // parameters and objective alone.
        Catchment c = fitting_data::synthetic(k.n, 24.0, 99u);
        if (k.model == ORVALIS_MODEL_GR2M)
            for (std::size_t t = 0; t < c.P.size(); ++t) c.P[t] *= 30.0, c.E[t] *= 25.0; // monthly depths
        // The generated flows replace whatever the catchment held, which leaves a fit with no
        // error at the true parameters. This comes after the monthly scaling, since the flows must
        // belong to the same P and E that the calibration reads.
        c.Q = simulate(k.model, k.step, k.truth.data(), c);
        const orvalis_calibration_result r =
            calibrate(problem(k.model, k.step, c, k.warmup, k.criterion, k.transform));
        // The tolerance is one per cent of the true value plus 0.01: 3.51 around 350, and 0.018
        // around -0.8. The fixed part keeps small values such as 0.3 from being held to a few
        // thousandths.
        for (std::size_t p = 0; p < k.truth.size(); ++p)
            EXPECT_NEAR(r.params[p], k.truth[p], 0.01 * std::fabs(k.truth[p]) + 0.01)
                << "model " << k.model << " parameter " << p + 1;
        // RMSE is best at 0 and the other criteria at 1, so the two need opposite comparisons.
        if (k.criterion == ORVALIS_RMSE) EXPECT_LT(r.score.value, 1e-3);
        else EXPECT_GT(r.score.value, 1.0 - 1e-5);
        // The run count must respect the default allowance, and more than 20 runs shows that a
        // search took place rather than a lucky first guess.
        EXPECT_LE(r.runs, orvalis_default_runs(k.model));
        EXPECT_GT(r.runs, 20);
    }
}

TEST(Calibration, ReachesTheBestOfAThoroughMultiStartSearchOnObservedFlows)
{
    Catchment c = fitting_data::observed_daily();
    if (c.P.empty()) GTEST_SKIP() << "observed series not available";
    // Five years from 1990: one of warm-up, four evaluated.
    const std::size_t first = 2192, n = 1826;
    for (auto* v : {&c.P, &c.E, &c.Q}) v->assign(v->begin() + first, v->begin() + first + n);

    for (int criterion : {ORVALIS_NSE, ORVALIS_KGE}) {
        const orvalis_calibration pb = problem(ORVALIS_MODEL_GR4J, 24.0, c, 365, criterion);
        const orvalis_calibration_result r = calibrate(pb);
        // The thorough searches below get 2000 runs each, so this limit is what makes the
        // comparison one of a cheap search against costly ones.
        EXPECT_LE(r.runs, 500);

        // The thorough search: eight seeds with four times the runs each.
        double best = -std::numeric_limits<double>::infinity();
        for (unsigned long long seed = 1; seed <= 8; ++seed) {
            orvalis_calibration thorough = pb;
            // The seeds are multiples of 7919 and none is 0, the seed of the problem under test,
            // so no thorough search merely repeats it with more runs.
            thorough.seed = seed * 7919;
            thorough.max_runs = 2000;
            // fmax passes over a NaN, so one undefined score would not wipe out the best found so
            // far.
            best = std::fmax(best, calibrate(thorough).score.value);
        }
        // The gap is bounded on both sides. The first check fails when the default search stops
        // short; the second fails when it beats the thorough search by more than 1e-4, which would
        // mean that the reference itself had missed the optimum.
        EXPECT_GE(r.score.value, best - 1e-4) << orvalis_criterion_name(criterion);
        EXPECT_LE(r.score.value, best + 1e-4) << orvalis_criterion_name(criterion);
    }
}

// The annual totals of calendar years of a daily series that starts on
// 1 January of first_year.
Catchment annual_totals(const Catchment& daily, int first_year)
{
    Catchment years;
    std::size_t day = 0;
    // The loop has no condition of its own: it ends at the first year that does not fit whole in
    // the series, so a partial last year is dropped and a series shorter than a year gives no
    // totals.
    for (int year = first_year;; ++year) {
        // The Gregorian rule. For a start in 1984 the first total covers 366 days and the second
        // begins at index 366; a fixed 365 would shift each later year by the leap days before it.
        const std::size_t days = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 366 : 365;
        if (day + days > daily.P.size()) break;
        double P = 0.0, E = 0.0, Q = 0.0;
        for (std::size_t t = day; t < day + days; ++t) {
            P += daily.P[t];
            E += daily.E[t];
            Q += daily.Q[t]; // a year with a missing day is missing (NaN)
        }
        years.P.push_back(P);
        years.E.push_back(E);
        years.Q.push_back(Q);
        day += days;
    }
    return years;
}

// 1989 (from day 1827 of the record, which starts on 1 January 1984) the
// warm-up, 1990 to 1999 evaluated; empty when the record is not there.
Catchment nineties()
{
    Catchment c = fitting_data::observed_daily();
    // The empty catchment is handed back before the cut below, which would otherwise reach past
    // the end of empty series. The caller skips on it.
    if (c.P.empty()) return c;
    // Five years with the leap days of 1984 and 1988 come before: 5 * 365 + 2 = 1827. Eleven years
    // with those of 1992 and 1996 are kept: 11 * 365 + 2 = 4017.
    const std::size_t first = 1827, n = 4017;
    for (auto* v : {&c.P, &c.E, &c.Q}) v->assign(v->begin() + first, v->begin() + first + n);
    return c;
}

// The best values of a thorough search of each problem: the best of twelve
// seeds of the quasi-Newton search and four of the screening and simplex
// search, each given 20000 runs (GR5J) or 30000 (GR6J), more than either
// needs to stop by itself. The calibration from the default seed is to come
// within 1e-4 of them. GR6J's KGE holds three optima (0.88524, 0.88718 and
// 0.88729): a search that ended after its first restart gaining nothing
// stopped in the lowest.
struct Best {
    // The value is on the criterion's own scale, so larger is better except for RMSE.
    int criterion, transform;
    double value;
};

// Calibrates once for each reference value and checks the distance to it. The array has a fixed
// size of five: a shorter list would still compile, with its missing entries zeroed and checked as
// if they were problems.
void reaches_the_best(int model, const Best (&best)[5])
{
    const Catchment c = nineties();
    // The skip returns from this helper alone, not from the test that called it. That is enough as
    // long as the call is the last statement of the test.
    if (c.P.empty()) GTEST_SKIP() << "observed series not available";
    for (const Best& b : best) {
        const orvalis_calibration_result r = calibrate(problem(model, 24.0, c, 365, b.criterion, b.transform));
        EXPECT_LE(r.runs, orvalis_default_runs(model));
        // RMSE is minimised: its best is the least.
        const double gap = b.criterion == ORVALIS_RMSE ? b.value - r.score.value : r.score.value - b.value;
        // The gap is positive when the calibration does better than the stored value, whichever
        // way the criterion runs. An RMSE of 0.7830 against a stored 0.7824 gives -0.0006 and
        // fails.
        EXPECT_GE(gap, -1e-4) << orvalis_criterion_name(b.criterion) << " transform " << b.transform << ": "
                                     << r.score.value;
        // Doing clearly better fails as well, because the stored value would then no longer be the
        // best known and should be found again.
        EXPECT_LE(gap, 1e-4) << orvalis_criterion_name(b.criterion) << " transform " << b.transform;
    }
}

TEST(Calibration, GR5JReachesTheBestOfAThoroughSearchOnObservedFlows)
{
    // These values hold for the span of nineties(), the fills of problem() and a warm-up of 365
    // days. A change to one of them calls for new values.
    reaches_the_best(ORVALIS_MODEL_GR5J, {{ORVALIS_NSE, ORVALIS_TRANSFORM_NONE, 0.8008592714},
                                          {ORVALIS_KGE, ORVALIS_TRANSFORM_NONE, 0.8863310654},
                                          {ORVALIS_KGE2, ORVALIS_TRANSFORM_NONE, 0.8864593827},
                                          {ORVALIS_RMSE, ORVALIS_TRANSFORM_NONE, 0.7824327002},
                                          {ORVALIS_NSE, ORVALIS_TRANSFORM_LOG, 0.8886263830}});
}

TEST(Calibration, GR6JReachesTheBestOfAThoroughSearchOnObservedFlows)
{
    // GR6J is held to the same objectives as GR5J over the same span, so the two tables can be
    // read side by side.
    reaches_the_best(ORVALIS_MODEL_GR6J, {{ORVALIS_NSE, ORVALIS_TRANSFORM_NONE, 0.7989039659},
                                          {ORVALIS_KGE, ORVALIS_TRANSFORM_NONE, 0.8872928828},
                                          {ORVALIS_KGE2, ORVALIS_TRANSFORM_NONE, 0.8873247469},
                                          {ORVALIS_RMSE, ORVALIS_TRANSFORM_NONE, 0.7862645578},
                                          {ORVALIS_NSE, ORVALIS_TRANSFORM_LOG, 0.8847169047}});
}

TEST(Calibration, GR1AReachesTheBestOfAScanOfItsParameterOnAnnualFlows)
{
    // This comes before the annual totals are indexed, since without the record there would be no
    // years to read.
    if (fitting_data::observed_daily().P.empty()) GTEST_SKIP() << "observed series not available";
    // The annual totals of 1989 (warm-up) to 1999.
    const Catchment years = annual_totals(fitting_data::observed_daily(), 1984);
    Catchment span;
    // Index 0 is 1984, so 5 is 1989 and 15 is 1999: eleven years, of which the first is the
    // warm-up.
    for (std::size_t y = 5; y < 16; ++y) {
        span.P.push_back(years.P[y]);
        span.E.push_back(years.E[y]);
        span.Q.push_back(years.Q[y]);
    }
    double lower, upper;
    // The return value is the number of parameters. It must be 1, as lower and upper are single
    // doubles with room for no more.
    ASSERT_EQ(orvalis_default_bounds(ORVALIS_MODEL_GR1A, 8760.0, &lower, &upper), 1);
    for (int criterion : {ORVALIS_NSE, ORVALIS_KGE, ORVALIS_KGE2, ORVALIS_RMSE}) {
        // The thorough search: a scan of the bounds on a log scale.
        double scanned = criterion == ORVALIS_RMSE ? std::numeric_limits<double>::infinity()
                                                   : -std::numeric_limits<double>::infinity();
        for (int k = 0; k <= 20000; ++k) {
            // Equal steps in k are equal ratios in X: k = 0 gives the lower bound, k = 10000 the
            // geometric mean of the bounds and k = 20000 the upper bound. This needs a lower bound
            // above 0.
            const double X = lower * std::pow(upper / lower, k / 20000.0);
            std::vector<double> Q = simulate(ORVALIS_MODEL_GR1A, 8760.0, &X, span);
            orvalis_score s;
            // The offset of one and the count of 10 leave the first year out of the score, as the
            // warm-up of 1 does in the calibration below. The two must change together, or the
            // scan and the search would optimise different things.
            ASSERT_EQ(orvalis_criterion(criterion, ORVALIS_TRANSFORM_NONE, 10, Q.data() + 1, span.Q.data() + 1, &s),
                      ORVALIS_OK);
            scanned = criterion == ORVALIS_RMSE ? std::fmin(scanned, s.value) : std::fmax(scanned, s.value);
        }
        const orvalis_calibration_result r = calibrate(problem(ORVALIS_MODEL_GR1A, 8760.0, span, 1, criterion));
        EXPECT_LE(r.runs, orvalis_default_runs(ORVALIS_MODEL_GR1A));
        EXPECT_NEAR(r.score.value, scanned, 1e-4) << orvalis_criterion_name(criterion);
    }
}

TEST(Calibration, DeterministicAndIndependentOfTheNumberOfThreads)
{
    // The problems point into these series, so this vector has to live as long as they are used.
    std::vector<Catchment> catchments;
    std::vector<orvalis_calibration> problems;
    const double truths[4][4] = {
        {350.0, 0.0, 90.0, 1.7}, {150.0, -1.0, 40.0, 3.0}, {600.0, 0.5, 200.0, 1.1}, {250.0, 1.0, 60.0, 2.4}};
    for (int k = 0; k < 4; ++k) {
        // Each catchment has its own seed, so the four problems differ and results returned in the
        // wrong order would show.
        Catchment c = fitting_data::synthetic(1200, 24.0, 500u + k);
        c.Q = simulate(ORVALIS_MODEL_GR4J, 24.0, truths[k], c);
        // A negative observation counts as missing. Steps 0, 17, 34 and so on up to 1190 are
        // blanked, 71 in all.
        for (int t = 0; t < 1200; t += 17) c.Q[t] = -1.0; // gaps in the observations
        catchments.push_back(c);
    }
    // The problems are built in a second loop, once the catchments are all stored, so that no
    // growth of that vector can move the data they point to.
    for (int k = 0; k < 4; ++k) {
        orvalis_calibration pb = problem(ORVALIS_MODEL_GR4J, 24.0, catchments[k], 200, k % 2 ? ORVALIS_KGE : ORVALIS_NSE,
                                         k == 3 ? ORVALIS_TRANSFORM_SQRT : ORVALIS_TRANSFORM_NONE);
        // Seeds 0, 11, 22 and 33: a seed mixed up between problems, or random state shared between
        // threads, would change the results.
        pb.seed = 11u * k;
        pb.max_runs = 200;
        problems.push_back(pb);
    }
    std::vector<orvalis_calibration_result> alone;
    for (const orvalis_calibration& pb : problems) alone.push_back(calibrate(pb));
    // The second pass checks that nothing carries over from one call to the next. The loop
    // variable refers to the element itself, so its address less the start of the vector is its
    // index.
    for (const orvalis_calibration& pb : problems) EXPECT_TRUE(same_result(calibrate(pb), alone[&pb - problems.data()]));
    // Three threads cannot share four problems evenly, so the order of completion may vary. A
    // count of 0 is accepted too and must give the same results.
    for (int threads : {1, 2, 3, 0}) {
        std::vector<orvalis_calibration_result> many(problems.size());
        ASSERT_EQ(orvalis_calibrate_many(4, problems.data(), many.data(), threads), ORVALIS_OK);
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(same_result(many[k], alone[k])) << threads << " threads, " << k;
    }
}

TEST(Calibration, BoundsFixedParametersAndRefusedProblems)
{
    Catchment c = fitting_data::synthetic(800);
    const double truth[4] = {300.0, 0.0, 80.0, 2.0};
    c.Q = simulate(ORVALIS_MODEL_GR4J, 24.0, truth, c);

    // Bounds that hold the answer out: the search stays inside them, and a
    // parameter whose bounds are equal is not searched.
    orvalis_calibration pb = problem(ORVALIS_MODEL_GR4J, 24.0, c, 100);
    // The true first parameter, 300, lies below its lower bound of 400, and the third is pinned at
    // 80 by equal bounds.
    const double lower[4] = {400.0, -1.0, 80.0, 0.5}, upper[4] = {2000.0, 1.0, 80.0, 5.0};
    pb.lower = lower;
    pb.upper = upper;
    pb.max_runs = 150;
    const orvalis_calibration_result r = calibrate(pb);
    EXPECT_LE(r.runs, 150);
    // Exact equality is meant: a fixed parameter must come back as given, without the rounding of
    // a trip through the search scale.
    EXPECT_EQ(r.params[2], 80.0);
    for (int p = 0; p < 4; ++p) {
        EXPECT_GE(r.params[p], lower[p]) << p;
        EXPECT_LE(r.params[p], upper[p]) << p;
    }
    // With the true value of 300 out of reach, the best fit is expected against the nearest bound.
    EXPECT_NEAR(r.params[0], 400.0, 1.0);

    // An exchange bound as wide as doubles go: its search scale (asinh)
    // stays finite, and so do the parameters, within their bounds.
    const double wide_lo[4] = {100.0, -1e300, 20.0, 1.1}, wide_hi[4] = {1200.0, 1e300, 300.0, 2.9};
    pb.lower = wide_lo;
    pb.upper = wide_hi;
    // asinh(1e300) is about 691.5, an ordinary number. Allowances of 1 and 2 runs end the search
    // almost at once, so its earliest points are checked as well as those of a longer search.
    for (const int runs : {1, 2, 60}) {
        pb.max_runs = runs;
        const orvalis_calibration_result w = calibrate(pb);
        ASSERT_EQ(w.status, ORVALIS_OK) << runs;
        for (int p = 0; p < 4; ++p) {
            EXPECT_GE(w.params[p], wide_lo[p]) << runs << " runs, parameter " << p;
            EXPECT_LE(w.params[p], wide_hi[p]) << runs << " runs, parameter " << p;
        }
    }
    pb.max_runs = 150;

    const double all_fixed_lo[4] = {300.0, 0.0, 80.0, 2.0};
    // Both bounds are the same array, the true parameters, so nothing is left to search. One run
    // scores them, and the fit is perfect but for rounding because the flows came from the same
    // parameters and fills.
    pb.lower = pb.upper = all_fixed_lo;
    const orvalis_calibration_result fixed = calibrate(pb);
    EXPECT_EQ(fixed.runs, 1);
    EXPECT_GT(fixed.score.value, 1.0 - 1e-12);

    // Sized for the largest model, since the same buffers take the bounds of models with two, four
    // and eight parameters.
    double lo[ORVALIS_MAX_PARAMETERS], hi[ORVALIS_MAX_PARAMETERS];
    ASSERT_EQ(orvalis_default_bounds(ORVALIS_MODEL_GR4J, 1.0, lo, hi), 4);
    // The bound is counted in steps, so it depends on the step length: 20 days * 24 steps = 480.
    EXPECT_EQ(hi[3], 480.0); // 20 days of hourly steps
    ASSERT_EQ(orvalis_default_bounds(ORVALIS_MODEL_GR2M, 720.0, lo, hi), 2);
    // An unknown model gives a count of 0 rather than an error status.
    EXPECT_EQ(orvalis_default_bounds(8, 24.0, lo, hi), 0);
    ASSERT_EQ(orvalis_default_bounds(ORVALIS_MODEL_GR6J_SNOW, 24.0, lo, hi), 8);
    // C1 and C2 after GR6J's six.
    EXPECT_EQ(std::vector<double>(lo + 6, lo + 8), std::vector<double>({0.0, 0.0}));
    EXPECT_EQ(std::vector<double>(hi + 6, hi + 8), std::vector<double>({1.0, 10.0}));

    // A refusal is a change to a valid problem and the status it must lead to. The change is a
    // plain function pointer, so the lambdas in the table cannot capture anything.
    struct Refusal {
        const char* what;
        void (*change)(orvalis_calibration&);
        int status;
    };
    // Static for two reasons: lambdas without captures may name them, and the pointers stored in
    // the problem stay valid after the lambda returns. The first pair is crossed, 500 above 100.
    static const double bad_lo[4] = {500.0, 0.0, 10.0, 1.0}, bad_hi[4] = {100.0, 1.0, 20.0, 2.0};
    static const double nan_lo[4] = {std::nan(""), 0.0, 10.0, 1.0};
    const Refusal refusals[] = {
        {"unknown model", [](orvalis_calibration& p) { p.model = 5; }, ORVALIS_E_ARGUMENT},
        {"bias is no objective", [](orvalis_calibration& p) { p.criterion = ORVALIS_BIAS; }, ORVALIS_E_ARGUMENT},
        {"unknown transform", [](orvalis_calibration& p) { p.transform = ORVALIS_TRANSFORM_CODES; },
         ORVALIS_E_ARGUMENT},
        {"no rainfall", [](orvalis_calibration& p) { p.P = nullptr; }, ORVALIS_E_ARGUMENT},
        {"warm-up to the end", [](orvalis_calibration& p) { p.warmup = p.end; }, ORVALIS_E_PERIOD},
        {"end past the series", [](orvalis_calibration& p) { p.end = p.n + 1; }, ORVALIS_E_PERIOD},
        {"negative warm-up", [](orvalis_calibration& p) { p.warmup = -1; }, ORVALIS_E_PERIOD},
        {"step not dividing the day", [](orvalis_calibration& p) { p.step = 5.0; }, ORVALIS_E_STEP},
        {"crossed bounds", [](orvalis_calibration& p) { p.lower = bad_lo, p.upper = bad_hi; }, ORVALIS_E_BOUNDS},
        {"bound not a number", [](orvalis_calibration& p) { p.lower = nan_lo; }, ORVALIS_E_BOUNDS},
        {"fill not a number", [](orvalis_calibration& p) { p.fill[0] = std::nan(""); }, ORVALIS_E_STATE},
    };
    for (const Refusal& k : refusals) {
        // Each refusal starts from a fresh valid problem, so the status can come only from the one
        // change made to it.
        orvalis_calibration bad = problem(ORVALIS_MODEL_GR4J, 24.0, c, 100);
        k.change(bad);
        // One element more than the series, to match the case whose end is n + 1.
        std::vector<double> work(c.P.size() + 1);
        orvalis_calibration_result res;
        EXPECT_EQ(orvalis_calibrate(&bad, work.data(), &res), k.status) << k.what;
        // The status is given twice, as the return value and in the result, and both must agree.
        // The run count of 0 shows that the refusal came before the model was run.
        EXPECT_EQ(res.status, k.status) << k.what;
        EXPECT_EQ(res.runs, 0) << k.what;
    }
    EXPECT_EQ(orvalis_calibrate_many(-1, nullptr, nullptr, 1), ORVALIS_E_ARGUMENT);
    // With no problems there is nothing to read or write, so null arrays are accepted; a negative
    // count is an error even so.
    EXPECT_EQ(orvalis_calibrate_many(0, nullptr, nullptr, 0), ORVALIS_OK);
}

TEST(Calibration, ObservationsWithoutVarianceGiveAnUndefinedScoreNotACrash)
{
    Catchment c = fitting_data::synthetic(500);
    // All observations are equal, so their squared deviations sum to 0 and NSE would divide by it.
    c.Q.assign(500, 1.0);
    orvalis_calibration pb = problem(ORVALIS_MODEL_GR4J, 24.0, c, 100);
    pb.max_runs = 7;
    const orvalis_calibration_result r = calibrate(pb);
    // An undefined score is a result and not a failure: the value is NaN and the reason says why,
    // while the status stays OK.
    EXPECT_TRUE(std::isnan(r.score.value));
    EXPECT_EQ(r.score.reason, ORVALIS_UNDEFINED_OBS_CONSTANT);
    EXPECT_EQ(r.status, ORVALIS_OK);
    EXPECT_EQ(r.runs, 7); // no run beyond the allowance to score the result
}

} // namespace
