// What the charts draw: the hydrograph's rows keep every bucket's extremes
// and gaps of long series, the duration curves, regime and pairs use the
// steps the criteria use.
#include "report/display_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

using namespace orvalis::report;

// Stands for a missing value. NaN is not equal even to itself, so results that should be missing
// are checked with std::isnan and not with EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DisplayRows, ShortSeriesAreDrawnWhole)
{
    // At this length a bucket holds one row, so the rows drawn are simply 0 to 17519.
    const std::vector<double> v(17520, 1.0);
    const DisplayRows d = display_rows(v.size(), {v.data()});
    EXPECT_EQ(d.bucket, 1u);
    ASSERT_EQ(d.rows.size(), v.size());
    EXPECT_EQ(d.rows.back(), v.size() - 1);
}

TEST(DisplayRows, LongSeriesKeepEveryBucketsExtremesAndGapsAtTheirOwnRows)
{
    // With buckets of 100 rows this makes 10000 buckets, and the last one is full.
    const std::size_t n = 1000000;
    std::vector<double> flow(n), rain(n);
    for (std::size_t t = 0; t < n; ++t) {
        // Stays between 0.5 and 1.56, so the 90 and the 0 planted below are the extremes of their
        // buckets. The term in t % 7 makes neighbouring values differ.
        flow[t] = 1.0 + 0.5 * std::sin(static_cast<double>(t) * 0.001) + 0.01 * static_cast<double>(t % 7);
        rain[t] = t % 13 == 0 ? 2.0 : 0.0;
    }
    flow[123457] = 90.0; // a flood peak
    flow[654321] = 0.0;  // a trough
    flow[777001] = kNaN; // a gap
    rain[500003] = 40.0;
    const DisplayRows d = display_rows(n, {flow.data(), rain.data()});
    EXPECT_EQ(d.bucket, 100u);
    EXPECT_TRUE(std::is_sorted(d.rows.begin(), d.rows.end()));
    // A set drops duplicates, so equal sizes mean that no row is listed twice, even one that is an
    // extreme of both series.
    EXPECT_EQ(std::set<std::size_t>(d.rows.begin(), d.rows.end()).size(), d.rows.size());
    // Two series, each with at most a lowest, a highest and a gap row in each of 10000 buckets:
    // 60000 rows at most.
    EXPECT_LE(d.rows.size(), 2 * 3 * 10000u);
    const std::set<std::size_t> kept(d.rows.begin(), d.rows.end());
    for (std::size_t row : {123457u, 654321u, 777001u, 500003u})
        EXPECT_TRUE(kept.count(row)) << row;
    // In every bucket the highest and lowest flow drawn are the bucket's.
    for (std::size_t first = 0; first < n; first += d.bucket) {
        // The starting values lie outside every flow, so a bucket with no flow drawn keeps them
        // and fails the comparison.
        double high = -1e300, low = 1e300, drawn_high = -1e300, drawn_low = 1e300;
        for (std::size_t t = first; t < first + d.bucket; ++t)
            if (!std::isnan(flow[t])) {
                // Missing flows are skipped first, because std::max and std::min give results that
                // depend on argument order when one is NaN.
                high = std::max(high, flow[t]);
                low = std::min(low, flow[t]);
                if (kept.count(t)) {
                    drawn_high = std::max(drawn_high, flow[t]);
                    drawn_low = std::min(drawn_low, flow[t]);
                }
            }
        // Exact equality holds because both sides are picked from the same vector, with no
        // arithmetic in between.
        ASSERT_EQ(drawn_high, high) << first;
        ASSERT_EQ(drawn_low, low) << first;
    }
}

TEST(DurationCurves, SortDescendingAtWeibullPositionsOverTheStepsUsed)
{
    const std::vector<double> obs = {3, kNaN, 1, 4, -1, 2};
    const std::vector<double> sim = {30, 10, 10, 40, 50, kNaN};
    // Used: steps 0, 2, 3 (1 has no observation, 4 a missing one, 5 no simulation).
    const DurationCurves c = duration_curves(obs.size(), sim.data(), obs.data());
    // The simulated 10 of step 1 and the 50 of step 4 have no valid observation beside them and
    // must not enter the simulated curve.
    EXPECT_EQ(c.steps, 3u);
    EXPECT_EQ(c.observed, (std::vector<double>{4, 3, 1}));
    EXPECT_EQ(c.simulated, (std::vector<double>{40, 30, 10}));
    // Rank over count plus one: 1/4, 2/4 and 3/4 for three steps.
    EXPECT_EQ(c.exceedance, (std::vector<double>{0.25, 0.5, 0.75}));

    std::vector<double> many(100001);
    for (std::size_t t = 0; t < many.size(); ++t)
        many[t] = static_cast<double>(t);
    const DurationCurves thin = duration_curves(many.size(), many.data(), many.data(), 1000);
    ASSERT_EQ(thin.observed.size(), 1000u);
    // The curves descend, so the front is the largest flow and the back the smallest. Thinning
    // 100001 points to 1000 must keep both ends.
    EXPECT_EQ(thin.observed.front(), 100000.0);
    EXPECT_EQ(thin.observed.back(), 0.0);
    EXPECT_TRUE(std::is_sorted(thin.exceedance.begin(), thin.exceedance.end()));
}

TEST(MonthlyRegime, MeansPerStepOfEachCalendarMonth)
{
    // Months count from 1, the results from 0: January is index 0 and December 11.
    const std::vector<int> month = {1, 1, 2, 2, 2, 12};
    const std::vector<double> P = {2, 4, -1, 3, kNaN, 5};
    const std::vector<double> E = {1, 1, 1, 1, 1, 1};
    const std::vector<double> obs = {1, kNaN, 2, 4, 6, 1};
    const std::vector<double> sim = {3, 9, 1, 1, 4, kNaN};
    const MonthlyRegime r = monthly_regime(month.size(), month.data(), P.data(), E.data(), sim.data(), obs.data());
    // (2 + 4) / 2. The second January step counts here although it lacks an observation, as
    // rainfall is averaged apart from the flows.
    EXPECT_EQ(r.rainfall[0], 3.0);
    EXPECT_EQ(r.rainfall[1], 3.0); // the missing values left out
    EXPECT_EQ(r.rainfall[11], 5.0);
    EXPECT_EQ(r.observed[0], 1.0); // the step without an observation left out of both flows
    EXPECT_EQ(r.simulated[0], 3.0);
    // (2 + 4 + 6) / 3, with (1 + 1 + 4) / 3 = 2 for the simulation. The February steps without
    // rainfall still count for the flows.
    EXPECT_EQ(r.observed[1], 4.0);
    EXPECT_EQ(r.simulated[1], 2.0);
    EXPECT_TRUE(std::isnan(r.observed[11])); // its only step has no simulation
    // June has no step at all, and its mean is missing rather than zero.
    EXPECT_TRUE(std::isnan(r.rainfall[5]));
}

TEST(FlowPairs, PositiveFlowsSortedByObservationThinnedKeepingTheExtremes)
{
    const std::vector<double> obs = {5, 0, 2, 7, kNaN, 1};
    const std::vector<double> sim = {4, 1, 0, 6, 3, 2};
    const FlowPairs p = flow_pairs(obs.size(), sim.data(), obs.data());
    EXPECT_EQ(p.pairs, 3u); // zero flows cannot stand on log axes
    // Steps 5, 0 and 3 remain. Each simulated flow moves with its observation when the pairs are
    // sorted.
    EXPECT_EQ(p.observed, (std::vector<double>{1, 5, 7}));
    EXPECT_EQ(p.simulated, (std::vector<double>{2, 4, 6}));

    // 7919 shares no factor with 50000, so the products modulo 50000 visit every remainder once: q
    // holds 1 to 50000, each once, in scrambled order.
    std::vector<double> q(50000);
    for (std::size_t t = 0; t < q.size(); ++t)
        q[t] = 1.0 + static_cast<double>((t * 7919) % q.size());
    const FlowPairs thin = flow_pairs(q.size(), q.data(), q.data(), 20000);
    // The count is of the pairs before thinning, not of those kept.
    EXPECT_EQ(thin.pairs, q.size());
    ASSERT_EQ(thin.observed.size(), 20000u);
    EXPECT_EQ(thin.observed.front(), 1.0);
    EXPECT_EQ(thin.observed.back(), static_cast<double>(q.size()));
}

} // namespace
