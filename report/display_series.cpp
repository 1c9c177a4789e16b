/*
 * Reduces a run's flow series to what charts can draw. step_used decides which steps count,
 * spread_ranks thins a sorted list, and flow_curves builds both the duration curves and the flow
 * pairs; duration_curves and flow_pairs run it and keep one half of the result. display_rows and
 * regime_of instead walk the rows in time order. Nothing is kept between calls, and the arrays
 * passed in must hold n values.
 */
#include "report/display_series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace orvalis::report {

bool step_used(double sim, double obs)
{
    // A NaN observed flow fails the >= test and the upper bound refuses infinity, so obs needs no
    // isfinite call of its own.
    return std::isfinite(sim) && obs >= 0.0 && obs <= std::numeric_limits<double>::max();
}

DisplayRows display_rows(std::size_t n, const std::vector<const double*>& series, std::size_t limit,
                         std::size_t buckets)
{
    DisplayRows d;
    if (n <= limit || buckets == 0) {
        d.rows.resize(n);
        std::iota(d.rows.begin(), d.rows.end(), std::size_t{0});
        return d;
    }
    // Rounded up so that no more than `buckets` buckets result: 60001 rows in 10000 buckets give
    // 70000 / 10000 = 7 rows each, the last bucket taking the 4 that remain.
    d.bucket = (n + buckets - 1) / buckets;
    std::vector<char> keep(n, 0);
    for (std::size_t first = 0; first < n; first += d.bucket) {
        const std::size_t last = std::min(n, first + d.bucket);
        for (const double* v : series) {
            // n is not a valid row, so it stands for "none found yet". A bucket without a finite
            // value leaves low and high at n and keeps just its gap row.
            std::size_t low = n, high = n, gap = n;
            for (std::size_t t = first; t < last; ++t) {
                if (!std::isfinite(v[t])) {
                    if (gap == n)
                        gap = t;
                    continue;
                }
                if (low == n || v[t] < v[low])
                    low = t;
                if (high == n || v[t] > v[high])
                    high = t;
            }
            for (std::size_t t : {low, high, gap})
                if (t != n)
                    keep[t] = 1;
        }
    }
    for (std::size_t t = 0; t < n; ++t)
        if (keep[t])
            d.rows.push_back(t);
    return d;
}

namespace {

// Evenly spread ranks 0 .. count-1, first and last included.
std::vector<std::size_t> spread_ranks(std::size_t count, std::size_t max_points)
{
    std::vector<std::size_t> ranks;
    // With max_points below 2 the divisor max_points - 1 would be 0 or wrap around, so the ranks
    // are then returned unthinned.
    if (count <= max_points || max_points < 2) {
        ranks.resize(count);
        std::iota(ranks.begin(), ranks.end(), std::size_t{0});
        return ranks;
    }
    for (std::size_t j = 0; j < max_points; ++j) {
        // Here count exceeds max_points, so neighbouring positions lie more than 1 apart and
        // rounding cannot repeat a rank: 6 ranks cut to 4 give 0, 1.67, 3.33 and 5, hence 0, 2, 3,
        // 5.
        const double at = static_cast<double>(j) * static_cast<double>(count - 1) / static_cast<double>(max_points - 1);
        ranks.push_back(static_cast<std::size_t>(std::llround(at)));
    }
    return ranks;
}

} // namespace

FlowCurves flow_curves(std::size_t n, const double* sim, const double* obs, std::size_t duration_points,
                       std::size_t pair_points)
{
    FlowCurves c;
    std::size_t used = 0;
    for (std::size_t t = 0; t < n; ++t)
        used += step_used(sim[t], obs[t]) ? 1 : 0;
    c.duration.steps = used;
    const std::vector<std::size_t> ranks = spread_ranks(used, duration_points);
    {
        std::vector<double> s;
        s.reserve(used);
        for (std::size_t t = 0; t < n; ++t)
            if (step_used(sim[t], obs[t]))
                s.push_back(sim[t]);
        std::sort(s.begin(), s.end(), std::greater<double>());
        for (std::size_t r : ranks) {
            // Dividing by used + 1 keeps the probability strictly between 0 and 1: 4 steps give
            // 0.2, 0.4, 0.6 and 0.8.
            c.duration.exceedance.push_back(static_cast<double>(r + 1) / static_cast<double>(used + 1));
            c.duration.simulated.push_back(s[r]);
        }
    }
    // Steps in order of observed flow, ties in order of time; the highest
    // observed flows are the last.
    std::vector<std::uint32_t> order;
    order.reserve(used);
    for (std::size_t t = 0; t < n; ++t)
        if (step_used(sim[t], obs[t]))
            order.push_back(static_cast<std::uint32_t>(t));
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return obs[a] < obs[b] || (obs[a] == obs[b] && a < b); });
    // Must run before the pairs are picked out below, which overwrites the front of order. Rank 0,
    // the highest flow, is the last entry.
    for (std::size_t r : ranks)
        c.duration.observed.push_back(obs[order[used - 1 - r]]);
    std::size_t pairs = 0;
    // Compacts order in place. The write position cannot pass the entry being read, so no unread
    // step is lost and the pairs stay sorted by observed flow.
    for (std::uint32_t t : order)
        if (obs[t] > 0.0 && sim[t] > 0.0)
            order[pairs++] = t;
    c.pairs.pairs = pairs;
    for (std::size_t r : spread_ranks(pairs, pair_points)) {
        c.pairs.observed.push_back(obs[order[r]]);
        c.pairs.simulated.push_back(sim[order[r]]);
    }
    return c;
}

DurationCurves duration_curves(std::size_t n, const double* sim, const double* obs, std::size_t max_points)
{
    return flow_curves(n, sim, obs, max_points).duration;
}

namespace {

template <typename Month>
MonthlyRegime regime_of(std::size_t n, const Month* month, const double* P, const double* E, const double* sim,
                        const double* obs)
{
    double sums[4][12] = {};
    double counts[3][12] = {};
    for (std::size_t t = 0; t < n; ++t) {
        // A month outside 1..12 leaves the step out of all four means.
        const int m = month[t] - 1;
        if (m < 0 || m > 11)
            continue;
        if (P[t] >= 0.0 && std::isfinite(P[t])) {
            sums[0][m] += P[t];
            counts[0][m] += 1.0;
        }
        if (E[t] >= 0.0 && std::isfinite(E[t])) {
            sums[1][m] += E[t];
            counts[1][m] += 1.0;
        }
        // Observed and simulated flows share one count, so both means cover the same steps and can
        // be compared.
        if (step_used(sim[t], obs[t])) {
            sums[2][m] += obs[t];
            sums[3][m] += sim[t];
            counts[2][m] += 1.0;
        }
    }
    MonthlyRegime r;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int m = 0; m < 12; ++m) {
        r.rainfall[m] = counts[0][m] > 0.0 ? sums[0][m] / counts[0][m] : nan;
        r.pe[m] = counts[1][m] > 0.0 ? sums[1][m] / counts[1][m] : nan;
        r.observed[m] = counts[2][m] > 0.0 ? sums[2][m] / counts[2][m] : nan;
        r.simulated[m] = counts[2][m] > 0.0 ? sums[3][m] / counts[2][m] : nan;
    }
    return r;
}

} // namespace

MonthlyRegime monthly_regime(std::size_t n, const int* month, const double* P, const double* E, const double* sim,
                             const double* obs)
{
    return regime_of(n, month, P, E, sim, obs);
}

MonthlyRegime monthly_regime(std::size_t n, const unsigned char* month, const double* P, const double* E,
                             const double* sim, const double* obs)
{
    return regime_of(n, month, P, E, sim, obs);
}

FlowPairs flow_pairs(std::size_t n, const double* sim, const double* obs, std::size_t max_points)
{
    return flow_curves(n, sim, obs, 1000, max_points).pairs;
}

} // namespace orvalis::report
