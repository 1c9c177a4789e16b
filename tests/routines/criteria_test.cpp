// Efficiency criteria: values worked by hand on small series for every
// criterion and transform, the steps that are skipped, the cases where a
// criterion is undefined, and a long observed series against a
// direct computation in extended precision.
#include "orvalis.h"
#include "tests/support/fitting_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// NaN compares unequal to everything, itself included, so undefined values in this file are tested
// with isnan.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Scores a pair of series that the library must accept. An undefined criterion passes too, since
// it is reported in the score and not in the status. Only the length of sim is handed on, so obs
// must be at least as long.
orvalis_score score(int criterion, int transform, const std::vector<double>& sim, const std::vector<double>& obs)
{
    orvalis_score s;
    EXPECT_EQ(orvalis_criterion(criterion, transform, static_cast<int>(sim.size()), sim.data(), obs.data(), &s),
              ORVALIS_OK);
    return s;
}

// obs 2 4 6 8 (mean 5, sum of squared deviations 20), sim 3 4 5 9 (mean
// 5.25, squared deviations 20.75), errors 1 0 -1 1 (sum of squares 3),
// sum of cross products 19.
const std::vector<double> kObs = {2.0, 4.0, 6.0, 8.0};
const std::vector<double> kSim = {3.0, 4.0, 5.0, 9.0};

TEST(Criteria, WorkedByHandOnRawFlows)
{
    // About 0.9327. With alpha near 1.0186, beta 1.05 and gamma near 0.9701, KGE comes to about
    // 0.914 and KGE2 to about 0.911.
    const double r = 19.0 / std::sqrt(20.75 * 20.0);
    const double alpha = std::sqrt(20.75 / 20.0);
    const double beta = 5.25 / 5.0;
    // The ratio of the coefficients of variation: dividing each standard deviation by its own mean
    // turns alpha into alpha / beta.
    const double gamma = alpha / beta;

    orvalis_score s = score(ORVALIS_NSE, ORVALIS_TRANSFORM_NONE, kSim, kObs);
    EXPECT_DOUBLE_EQ(s.value, 1.0 - 3.0 / 20.0);
    EXPECT_EQ(s.steps, 4);
    EXPECT_EQ(s.reason, 0);
    // Components that a criterion does not use are NaN rather than 0, so they cannot be mistaken
    // for computed values. NSE uses none of the four.
    EXPECT_TRUE(std::isnan(s.r) && std::isnan(s.alpha) && std::isnan(s.beta) && std::isnan(s.gamma));

    s = score(ORVALIS_KGE, ORVALIS_TRANSFORM_NONE, kSim, kObs);
    EXPECT_DOUBLE_EQ(s.r, r);
    EXPECT_DOUBLE_EQ(s.alpha, alpha);
    EXPECT_DOUBLE_EQ(s.beta, beta);
    EXPECT_TRUE(std::isnan(s.gamma));
    // The literal 0.05 is beta - 1, from 5.25 / 5.
    EXPECT_DOUBLE_EQ(s.value, 1.0 - std::sqrt((r - 1) * (r - 1) + (alpha - 1) * (alpha - 1) + 0.05 * 0.05));

    s = score(ORVALIS_KGE2, ORVALIS_TRANSFORM_NONE, kSim, kObs);
    EXPECT_DOUBLE_EQ(s.gamma, gamma);
    // KGE2 puts gamma in the place of alpha, so here alpha is the one left out.
    EXPECT_TRUE(std::isnan(s.alpha));
    EXPECT_DOUBLE_EQ(s.value, 1.0 - std::sqrt((r - 1) * (r - 1) + 0.05 * 0.05 + (gamma - 1) * (gamma - 1)));

    EXPECT_DOUBLE_EQ(score(ORVALIS_RMSE, ORVALIS_TRANSFORM_NONE, kSim, kObs).value, std::sqrt(3.0 / 4.0));
    // The flows sum to 21 simulated and 20 observed, a bias of 0.05: a fraction and not a
    // percentage.
    EXPECT_DOUBLE_EQ(score(ORVALIS_BIAS, ORVALIS_TRANSFORM_NONE, kSim, kObs).value, 21.0 / 20.0 - 1.0);

    // A perfect simulation.
    for (int c : {ORVALIS_NSE, ORVALIS_KGE, ORVALIS_KGE2})
        EXPECT_EQ(score(c, ORVALIS_TRANSFORM_NONE, kObs, kObs).value, 1.0) << c;
    // Exact equality is possible here because each error is exactly 0, so no rounding enters.
    EXPECT_EQ(score(ORVALIS_RMSE, ORVALIS_TRANSFORM_NONE, kObs, kObs).value, 0.0);
    EXPECT_EQ(score(ORVALIS_BIAS, ORVALIS_TRANSFORM_NONE, kObs, kObs).value, 0.0);
}

TEST(Criteria, TransformsApplyToBothSeriesWithEpsilonFromTheObservedMean)
{
    // Square roots: obs 1 4 9 16 -> 1 2 3 4, sim 4 4 9 9 -> 2 2 3 3;
    // errors 1 0 0 -1, squared deviations of 1 2 3 4 sum to 5.
    EXPECT_DOUBLE_EQ(score(ORVALIS_NSE, ORVALIS_TRANSFORM_SQRT, {4, 4, 9, 9}, {1, 4, 9, 16}).value, 1.0 - 2.0 / 5.0);
    // The roots sum to 10 in both series, so the bias is 0. On the raw flows it would be 26 / 30 -
    // 1, which shows that the sums are taken after the transform.
    EXPECT_DOUBLE_EQ(score(ORVALIS_BIAS, ORVALIS_TRANSFORM_SQRT, {4, 4, 9, 9}, {1, 4, 9, 16}).value, 10.0 / 10.0 - 1.0);

    // obs 99 199 2 has mean 100: eps = 1, so the transformed observations
    // are log or inverse of 100 200 3. A missing observation (and its
    // large simulation) takes no part in eps.
    const std::vector<double> obs = {99.0, 199.0, -1.0, 2.0};
    // The simulation is shifted by the same eps as the observations, not by one from its own mean:
    // 149, 99 and 3 become 150, 100 and 4.
    const std::vector<double> sim = {149.0, 99.0, 5000.0, 3.0};
    const std::vector<double> obs_plus = {100.0, 200.0, 3.0};
    const std::vector<double> sim_plus = {150.0, 100.0, 4.0};
    // A transformed score must equal the untransformed score of series transformed by hand, which
    // checks the transforms apart from the formulas of the criteria.
    for (int c = 0; c < ORVALIS_CRITERIA; ++c) {
        std::vector<double> lo, ls, io, is;
        for (double v : obs_plus) lo.push_back(std::log(v)), io.push_back(1.0 / v);
        for (double v : sim_plus) ls.push_back(std::log(v)), is.push_back(1.0 / v);
        const orvalis_score log_score = score(c, ORVALIS_TRANSFORM_LOG, sim, obs);
        const orvalis_score log_direct = score(c, ORVALIS_TRANSFORM_NONE, ls, lo);
        EXPECT_DOUBLE_EQ(log_score.value, log_direct.value) << orvalis_criterion_name(c);
        EXPECT_EQ(log_score.steps, 3);
        const orvalis_score inv_score = score(c, ORVALIS_TRANSFORM_INV, sim, obs);
        const orvalis_score inv_direct = score(c, ORVALIS_TRANSFORM_NONE, is, io);
        EXPECT_DOUBLE_EQ(inv_score.value, inv_direct.value) << orvalis_criterion_name(c);
    }
    // Zero flows stay usable under log and inverse.
    const orvalis_score zero = score(ORVALIS_NSE, ORVALIS_TRANSFORM_LOG, {0.0, 1.0, 2.0}, {0.0, 2.0, 1.0});
    // The observed mean is 1, so eps is 0.01 and a zero flow becomes log(0.01), about -4.6, where
    // log(0) would be infinite.
    EXPECT_TRUE(std::isfinite(zero.value));
    EXPECT_EQ(zero.steps, 3);
}

TEST(Criteria, MissingObservationsAndNonFiniteSimulationsAreSkipped)
{
    // The worked series with steps that must not count slipped in.
    const std::vector<double> obs = {-1.0, 2.0, nan, 4.0, 6.0, inf, 7.0, -inf, 8.0, 3.0};
    // A pair is dropped when either side is unusable: the observations 7 and 3 are valid but face
    // a NaN and an infinity. The 50s stand beside missing observations and would spoil the score
    // if they were counted. What is left is 3 4 5 9 against 2 4 6 8.
    const std::vector<double> sim = {50.0, 3.0, 50.0, 4.0, 5.0, 50.0, nan, 50.0, 9.0, inf};
    for (int t = 0; t < ORVALIS_TRANSFORMS; ++t)
        for (int c = 0; c < ORVALIS_CRITERIA; ++c) {
            const orvalis_score a = score(c, t, sim, obs);
            const orvalis_score b = score(c, t, kSim, kObs);
            EXPECT_EQ(a.steps, 4);
            // Equality is exact: skipped steps must leave no trace, not even in rounding.
            EXPECT_EQ(a.value, b.value) << orvalis_criterion_name(c) << " " << orvalis_transform_name(t);
        }
}

TEST(Criteria, UndefinedCasesAreNaNWithTheirReason)
{
    struct Case {
        int criterion, transform;
        std::vector<double> sim, obs;
        // The steps expected are part of the contract: a single usable pair reports 1, while a
        // simulation outside the domain of the transform reports 0 although both pairs are finite.
        int reason, steps;
    };
    // Some rows work at the limits of doubles. For observations 0 and 4e-323 a hundredth of the
    // mean rounds to 0, so no eps is left. Flows of 1e200 are finite but their squares are not. In
    // the inverse row the mean is 1e-168 and eps 1e-170, so a zero flow becomes 1e170, whose
    // square overflows. In the KGE2 row with flows -1 and 1 the simulated mean is 0, and gamma
    // would divide by it.
    const Case cases[] = {
        {ORVALIS_NSE, ORVALIS_TRANSFORM_NONE, {}, {}, ORVALIS_UNDEFINED_FEW_STEPS, 0},
        {ORVALIS_RMSE, ORVALIS_TRANSFORM_NONE, {1.0}, {2.0}, ORVALIS_UNDEFINED_FEW_STEPS, 1},
        {ORVALIS_KGE, ORVALIS_TRANSFORM_NONE, {1.0, 2.0, 3.0}, {-1.0, nan, 2.0}, ORVALIS_UNDEFINED_FEW_STEPS, 1},
        {ORVALIS_NSE, ORVALIS_TRANSFORM_LOG, {1.0, 2.0}, {1.0, -9.0}, ORVALIS_UNDEFINED_FEW_STEPS, 1},
        {ORVALIS_NSE, ORVALIS_TRANSFORM_NONE, {1.0, 2.0, 3.0}, {2.0, 2.0, 2.0}, ORVALIS_UNDEFINED_OBS_CONSTANT, 3},
        {ORVALIS_KGE, ORVALIS_TRANSFORM_SQRT, {1.0, 2.0}, {4.0, 4.0}, ORVALIS_UNDEFINED_OBS_CONSTANT, 2},
        {ORVALIS_KGE, ORVALIS_TRANSFORM_NONE, {3.0, 3.0, 3.0}, {1.0, 2.0, 3.0}, ORVALIS_UNDEFINED_SIM_CONSTANT, 3},
        {ORVALIS_KGE2, ORVALIS_TRANSFORM_NONE, {0.0, 0.0}, {1.0, 2.0}, ORVALIS_UNDEFINED_SIM_CONSTANT, 2},
        {ORVALIS_NSE, ORVALIS_TRANSFORM_LOG, {1.0, 2.0}, {0.0, 0.0}, ORVALIS_UNDEFINED_OBS_ZERO_MEAN, 2},
        {ORVALIS_NSE, ORVALIS_TRANSFORM_INV, {1.0, 2.0}, {0.0, 0.0}, ORVALIS_UNDEFINED_OBS_ZERO_MEAN, 2},
        {ORVALIS_NSE, ORVALIS_TRANSFORM_INV, {1.0, 2.0}, {0.0, 4e-323}, ORVALIS_UNDEFINED_OBS_ZERO_MEAN, 0},
        {ORVALIS_NSE, ORVALIS_TRANSFORM_NONE, {1e200, 2e200}, {1e200, 3e200}, ORVALIS_UNDEFINED_OVERFLOW, 2},
        {ORVALIS_KGE2, ORVALIS_TRANSFORM_INV, {1e-168, 0.0}, {2e-168, 0.0}, ORVALIS_UNDEFINED_OVERFLOW, 2},
        {ORVALIS_BIAS, ORVALIS_TRANSFORM_NONE, {1.0, 2.0}, {0.0, 0.0}, ORVALIS_UNDEFINED_OBS_ZERO_MEAN, 2},
        {ORVALIS_KGE2, ORVALIS_TRANSFORM_NONE, {-1.0, 1.0}, {1.0, 2.0}, ORVALIS_UNDEFINED_SIM_ZERO_MEAN, 2},
        {ORVALIS_NSE, ORVALIS_TRANSFORM_SQRT, {1.0, -0.5}, {1.0, 2.0}, ORVALIS_UNDEFINED_SIM_DOMAIN, 0},
        {ORVALIS_NSE, ORVALIS_TRANSFORM_LOG, {1.0, -5.0}, {1.0, 2.0}, ORVALIS_UNDEFINED_SIM_DOMAIN, 0},
    };
    for (const Case& k : cases) {
        const orvalis_score s = score(k.criterion, k.transform, k.sim, k.obs);
        EXPECT_TRUE(std::isnan(s.value)) << orvalis_criterion_name(k.criterion) << " reason " << k.reason;
        EXPECT_EQ(s.reason, k.reason) << orvalis_criterion_name(k.criterion);
        EXPECT_EQ(s.steps, k.steps) << orvalis_criterion_name(k.criterion);
        // Each reason in the table must have a text to show to a user.
        EXPECT_STRNE(orvalis_undefined_reason(s.reason), "");
    }
    // Without variance of the simulation NSE and RMSE are still numbers.
    EXPECT_EQ(score(ORVALIS_NSE, ORVALIS_TRANSFORM_NONE, {5.0, 5.0}, {4.0, 6.0}).value, 0.0);
}

// A composite transform: the mean of the criterion on its two parts, with
// no components; undefined when either part is, with that part's reason.
TEST(Criteria, CompositeTransformsAreTheMeanOfTheirParts)
{
    const std::vector<double> negative = {3.0, -4.0, 5.0, 9.0}; // outside the square root's domain
    // The codes of the composites follow those of the simple transforms, so this range covers each
    // composite and a new one is checked without a change here.
    for (int t = ORVALIS_TRANSFORMS; t < ORVALIS_TRANSFORM_CODES; ++t) {
        int first = -1, second = -1;
        // The return value is the number of parts: 2 for a composite, 1 for a simple transform and
        // 0 for an unknown code. The test stops on a failure, since the parts are used as codes
        // below.
        ASSERT_EQ(orvalis_transform_parts(t, &first, &second), 2);
        // The parts come in increasing order, which fixes the order of the joined name and rules
        // out a transform paired with itself.
        ASSERT_LT(first, second);
        EXPECT_EQ(std::string(orvalis_transform_name(t)),
                  std::string(orvalis_transform_name(first)) + "+" + orvalis_transform_name(second));
        for (int c = 0; c < ORVALIS_CRITERIA; ++c) {
            SCOPED_TRACE(std::string(orvalis_criterion_name(c)) + " " + orvalis_transform_name(t));
            const orvalis_score a = score(c, first, kSim, kObs), b = score(c, second, kSim, kObs);
            const orvalis_score s = score(c, t, kSim, kObs);
            // Exact equality holds the composite to the same arithmetic as its parts scored one by
            // one.
            EXPECT_EQ(s.value, (a.value + b.value) / 2.0);
            // The steps are those of the series, not the sum over both parts, which would be 8.
            EXPECT_EQ(s.steps, 4);
            EXPECT_EQ(s.reason, 0);
            EXPECT_TRUE(std::isnan(s.r) && std::isnan(s.alpha) && std::isnan(s.beta) && std::isnan(s.gamma));
            // A negative simulated flow is outside the domain of the square
            // root and the log (not of raw or inverse flows): a composite
            // with either part is undefined.
            const orvalis_score d = score(c, t, negative, kObs);
            const auto outside = [](int part) {
                return part == ORVALIS_TRANSFORM_SQRT || part == ORVALIS_TRANSFORM_LOG;
            };
            // One undefined part is enough: averaging over the part that is left would pass off a
            // different criterion as the composite.
            const bool undefined = outside(first) || outside(second);
            EXPECT_EQ(std::isnan(d.value), undefined);
            EXPECT_EQ(d.reason, undefined ? ORVALIS_UNDEFINED_SIM_DOMAIN : 0);
        }
    }
    // The second part starts at 7 so that the -1 expected below can only have been written by the
    // call.
    int first = -1, second = 7;
    EXPECT_EQ(orvalis_transform_parts(ORVALIS_TRANSFORM_LOG, &first, &second), 1);
    EXPECT_EQ(first, ORVALIS_TRANSFORM_LOG);
    EXPECT_EQ(second, -1);
}

TEST(Criteria, UnknownCodesAndBadArgumentsAreRefused)
{
    orvalis_score s;
    const double v[2] = {1.0, 2.0};
    // The names ending in CRITERIA and CODES are counts, so they are the first values past the
    // valid codes; -1 tests the other side of the range.
    EXPECT_EQ(orvalis_criterion(ORVALIS_CRITERIA, 0, 2, v, v, &s), ORVALIS_E_ARGUMENT);
    EXPECT_EQ(orvalis_criterion(-1, 0, 2, v, v, &s), ORVALIS_E_ARGUMENT);
    EXPECT_EQ(orvalis_criterion(0, ORVALIS_TRANSFORM_CODES, 2, v, v, &s), ORVALIS_E_ARGUMENT);
    EXPECT_EQ(orvalis_criterion(0, -1, 2, v, v, &s), ORVALIS_E_ARGUMENT);
    EXPECT_EQ(orvalis_criterion(0, 0, -1, v, v, &s), ORVALIS_E_ARGUMENT);
    EXPECT_EQ(orvalis_criterion(0, 0, 2, nullptr, v, &s), ORVALIS_E_ARGUMENT);
    EXPECT_EQ(orvalis_criterion(0, 0, 2, v, v, nullptr), ORVALIS_E_ARGUMENT);
    EXPECT_EQ(orvalis_criterion_name(5), nullptr);
    EXPECT_STREQ(orvalis_criterion_name(ORVALIS_KGE2), "KGE2");
    EXPECT_STREQ(orvalis_transform_name(ORVALIS_TRANSFORM_INV), "inv");
    EXPECT_STREQ(orvalis_transform_name(ORVALIS_TRANSFORM_NONE_LOG), "none+log");
    EXPECT_EQ(orvalis_transform_name(ORVALIS_TRANSFORM_CODES), nullptr);
    // Null outputs are accepted here, where the unknown code leaves no parts to write.
    EXPECT_EQ(orvalis_transform_parts(ORVALIS_TRANSFORM_CODES, nullptr, nullptr), 0);
    EXPECT_EQ(orvalis_composite_score(&s, &s, nullptr), ORVALIS_E_ARGUMENT);
    // The sums a stream gathers are those of one simple transform.
    orvalis_criteria_sums sums;
    EXPECT_EQ(orvalis_criteria_start(ORVALIS_TRANSFORM_NONE_LOG, &sums), ORVALIS_E_ARGUMENT);
}

// Direct two-pass computation in extended precision over the usable steps.
struct Direct {
    // Reference values for the criteria and their components. Gamma is not kept, as it is alpha /
    // beta.
    long double nse, rmse, bias, r, alpha, beta;
};

// Computes the references straight from the definitions, with the means in a first pass and the
// deviations in a second. Steps are chosen by the observation alone, so the simulation must be
// finite throughout. An empty selection would divide by 0.
Direct direct(const std::vector<double>& sim, const std::vector<double>& obs)
{
    long double n = 0, ss = 0, so = 0;
    for (std::size_t i = 0; i < obs.size(); ++i)
        if (std::isfinite(obs[i]) && obs[i] >= 0) ++n, ss += sim[i], so += obs[i];
    // Both means must be complete before the second pass, which takes the deviations from them.
    const long double ms = ss / n, mo = so / n;
    long double vs = 0, vo = 0, cov = 0, se = 0;
    for (std::size_t i = 0; i < obs.size(); ++i)
        if (std::isfinite(obs[i]) && obs[i] >= 0) {
            vs += (sim[i] - ms) * (sim[i] - ms);
            vo += (obs[i] - mo) * (obs[i] - mo);
            cov += (sim[i] - ms) * (obs[i] - mo);
            se += (sim[i] - obs[i]) * (sim[i] - obs[i]);
        }
    // The values fill the struct by position, in the order nse, rmse, bias, r, alpha, beta.
    // Reordering the fields without this line would swap references silently, since they share one
    // type.
    return {1 - se / vo, std::sqrt(se / n), ss / so - 1, cov / std::sqrt(vs * vo), std::sqrt(vs / vo), ms / mo};
}

TEST(Criteria, ObservedSeriesAgainstAnExtendedPrecisionComputation)
{
    const fitting_data::Catchment c = fitting_data::observed_daily();
    if (c.P.empty()) GTEST_SKIP() << "observed series not available";
    const int n = static_cast<int>(c.P.size());
    std::vector<double> Q(n), state(ORVALIS_GR4J_STATE_LENGTH);
    const double params[4] = {173.0, 1.17, 119.0, 2.1}, fill[2] = {0.6, 0.7};
    // The run is asserted as well as the state, because flows left at 0 after a failure would only
    // show up later as puzzling scores.
    ASSERT_EQ(orvalis_gr4j_initial_state(params, fill, state.data()), ORVALIS_OK);
    ASSERT_EQ(orvalis_gr4j_run(n, 24.0, params, c.P.data(), c.E.data(), state.data(), Q.data(), nullptr, nullptr,
                               nullptr, nullptr),
              ORVALIS_OK);
    int usable = 0;
    // The same rule as in direct(), counted apart so that the number of steps reported by the
    // library can be checked.
    for (double q : c.Q) usable += std::isfinite(q) && q >= 0;
    // Without gaps the comparison would not exercise the skipping of missing observations.
    ASSERT_LT(usable, n); // the series has gaps

    const Direct d = direct(Q, c.Q);
    const orvalis_score nse = score(ORVALIS_NSE, ORVALIS_TRANSFORM_NONE, Q, c.Q);
    const orvalis_score kge = score(ORVALIS_KGE, ORVALIS_TRANSFORM_NONE, Q, c.Q);
    EXPECT_EQ(nse.steps, usable);
    // The reference is narrowed to double only at the end, so the tolerance of 1e-12 covers what
    // the library loses by rounding over the long series.
    EXPECT_NEAR(nse.value, static_cast<double>(d.nse), 1e-12);
    EXPECT_GT(nse.value, 0.6); // a sensible model of this catchment
    EXPECT_NEAR(score(ORVALIS_RMSE, ORVALIS_TRANSFORM_NONE, Q, c.Q).value, static_cast<double>(d.rmse), 1e-12);
    EXPECT_NEAR(score(ORVALIS_BIAS, ORVALIS_TRANSFORM_NONE, Q, c.Q).value, static_cast<double>(d.bias), 1e-12);
    EXPECT_NEAR(kge.r, static_cast<double>(d.r), 1e-12);
    EXPECT_NEAR(kge.alpha, static_cast<double>(d.alpha), 1e-12);
    EXPECT_NEAR(kge.beta, static_cast<double>(d.beta), 1e-12);
    const orvalis_score kge2 = score(ORVALIS_KGE2, ORVALIS_TRANSFORM_NONE, Q, c.Q);
    // Gamma comes from the extended precision ratios, not from the library's own alpha and beta,
    // so the check stays independent.
    EXPECT_NEAR(kge2.gamma, static_cast<double>(d.alpha / d.beta), 1e-12);
}

} // namespace
