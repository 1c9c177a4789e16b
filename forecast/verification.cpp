// Verification of ensemble forecasts against observations: the continuous
// ranked probability score of an ensemble, quantiles, ranks and event
// probabilities of one lead, and their summary over a hindcast.
#include "orvalis.h"

#include <algorithm>
#include <cmath>

// Scores by the mean distance of the members to y less half their mean pairwise distance. work
// needs room for m values and may be members itself, which is then sorted in place. Members 1 and
// 3 with y = 2 give error 2 and spread 2, so 2/2 - 2/4 = 0.5.
extern "C" double orvalis_crps(int m, const double* members, double y, double* work)
{
    if (m < 1 || !members || !work || std::isnan(y)) return NAN;
    if (work != members)
        for (int i = 0; i < m; ++i) work[i] = members[i];
    // A NaN has no place in the ordering that std::sort requires, so it must be turned away before
    // the sort.
    for (int i = 0; i < m; ++i)
        if (std::isnan(work[i])) return NAN;
    std::sort(work, work + m);
    // sum_ij |x_i - x_j| = 2 sum_i (2i - m + 1) x_(i) over the sorted
    // members (i from 0): each x_(i) is above i members and below m - 1 - i.
    double spread = 0.0, error = 0.0;
    for (int i = 0; i < m; ++i) {
        error += std::fabs(work[i] - y);
        spread += (2.0 * i - m + 1.0) * work[i];
    }
    const double mm = static_cast<double>(m);
    // spread is already half the sum over all pairs, since the factor 2 was left out of the loop,
    // so no further halving is needed.
    return error / mm - spread / (mm * mm);
}

// Interpolates linearly between neighbouring order statistics; the caller must have sorted the
// values ascending. With m = 5 and p = 0.9, h = 3.6, giving sorted[3] plus 0.6 of the gap to
// sorted[4].
extern "C" double orvalis_sorted_quantile(int m, const double* sorted, double p)
{
    if (m < 1 || !sorted || std::isnan(p)) return NAN;
    const double h = (m - 1) * std::min(1.0, std::max(0.0, p));
    const int lo = static_cast<int>(std::floor(h));
    // Covers p = 1 and a single value, where sorted[lo + 1] would lie past the end.
    if (lo >= m - 1) return sorted[m - 1];
    return sorted[lo] + (h - lo) * (sorted[lo + 1] - sorted[lo]);
}

namespace {

constexpr double kQuantiles[5] = {0.05, 0.25, 0.50, 0.75, 0.95};

// Mean, variance, event fractions, rank and quantiles of one ensemble,
// sorted into work.
void describe(int m, const double* x, double y, double low, double high, double u, double* work, double* quantiles,
              double* mean, double* variance, double* p_low, double* p_high, int* rank)
{
    for (int i = 0; i < m; ++i) work[i] = x[i];
    std::sort(work, work + m);
    for (int q = 0; q < 5; ++q) quantiles[q] = orvalis_sorted_quantile(m, work, kQuantiles[q]);
    double sum = 0.0;
    int below_low = 0, above_high = 0, below = 0, equal = 0;
    for (int i = 0; i < m; ++i) {
        sum += work[i];
        below_low += work[i] < low ? 1 : 0;
        above_high += work[i] > high ? 1 : 0;
        // Members below y give a rank from 0, under all of them, to m, above all: m + 1 possible
        // places.
        below += work[i] < y ? 1 : 0;
        equal += work[i] == y ? 1 : 0;
    }
    *mean = sum / m;
    double squares = 0.0;
    for (int i = 0; i < m; ++i) squares += (work[i] - *mean) * (work[i] - *mean);
    *variance = m > 1 ? squares / (m - 1) : 0.0;
    *p_low = static_cast<double>(below_low) / m;
    *p_high = static_cast<double>(above_high) / m;
    // An observation equal to some members takes a place among them drawn
    // by u (Hamill 2001), so that ties do not pile up at one end.
    int tie = static_cast<int>(std::floor(u * (equal + 1)));
    // u = 1 would give equal + 1, one place too many.
    if (tie > equal) tie = equal;
    *rank = std::isnan(y) ? -1 : below + tie;
}

} // namespace

// Fills one row: index 0 of the paired fields is the raw ensemble, 1 the corrected one; crps adds
// climatology at 2 and persistence at 3. work is shared by all steps, so it must hold the larger
// of members and years.
extern "C" int orvalis_verify_lead(int members, const double* raw, const double* corrected, int years,
                                   const double* climatology, double persistence, double y, double low, double high,
                                   double u, double* work, orvalis_hindcast_row* row)
{
    if (members < 1 || !raw || years < 0 || (years > 0 && !climatology) || !work || !row) return ORVALIS_E_ARGUMENT;
    // Without a correction both halves of the row describe the raw ensemble.
    if (!corrected) corrected = raw;
    row->observed = y;
    row->persistence = persistence;
    row->events[0] = y < low ? 1.0 : 0.0;
    row->events[1] = y > high ? 1.0 : 0.0;
    const double* sets[2] = {raw, corrected};
    double* quantiles[2] = {row->quantiles, row->corrected_quantiles};
    for (int s = 0; s < 2; ++s) {
        describe(members, sets[s], y, low, high, u, work, quantiles[s], &row->mean[s], &row->variance[s],
                 &row->p_low[s], &row->p_high[s], &row->rank[s]);
        // describe leaves the ensemble in work, so passing work as both arguments skips the copy.
        row->crps[s] = orvalis_crps(members, work, y, work);
    }
    if (years > 0) {
        row->crps[2] = orvalis_crps(years, climatology, y, work);
        row->climatology_median = orvalis_sorted_quantile(years, work, 0.5);
    } else {
        row->crps[2] = row->climatology_median = NAN;
    }
    // A single value's score is its absolute error.
    row->crps[3] = std::isnan(persistence) ? NAN : orvalis_crps(1, &persistence, y, work);
    return ORVALIS_OK;
}

// Averages crps, brier and spread_skill per lead, but pools ranks and reliability over all leads.
// Rows are ordered by issue, then lead.
extern "C" int orvalis_hindcast_summarise(int issues, int leads, int members, const orvalis_hindcast_row* rows,
                                          orvalis_hindcast_summary* s)
{
    if (issues < 0 || leads < 1 || members < 1 || (issues > 0 && !rows) || !s || !s->crps || !s->count || !s->brier
        || !s->spread_skill || !s->ranks || !s->reliability)
        return ORVALIS_E_ARGUMENT;
    // Raw ranks fill the first members + 1 cells and corrected ranks the rest: with 10 members,
    // corrected rank 3 is cell 14.
    for (int i = 0; i < 2 * (members + 1); ++i) s->ranks[i] = 0.0;
    // Reliability bins: rows, sum of forecast probabilities, events.
    double bins[4][10][3] = {};
    for (int h = 0; h < leads; ++h) {
        double crps[4] = {}, brier[4] = {}, variance[2] = {}, squares[2] = {};
        int count = 0, crps_count[4] = {};
        for (int i = 0; i < issues; ++i) {
            const orvalis_hindcast_row& r = rows[static_cast<long long>(i) * leads + h];
            const double y = r.observed;
            if (std::isnan(y)) continue;
            ++count;
            // Each score keeps its own count, so a missing reference leaves the other means
            // intact.
            for (int c = 0; c < 4; ++c)
                if (!std::isnan(r.crps[c])) {
                    crps[c] += r.crps[c];
                    ++crps_count[c];
                }
            for (int e = 0; e < 2; ++e) {
                variance[e] += r.variance[e];
                squares[e] += (r.mean[e] - y) * (r.mean[e] - y);
                if (r.rank[e] >= 0 && r.rank[e] <= members) s->ranks[e * (members + 1) + r.rank[e]] += 1.0;
                const double p[2] = {r.p_low[e], r.p_high[e]};
                for (int t = 0; t < 2; ++t) {
                    const double o = r.events[t];
                    brier[2 * e + t] += (p[t] - o) * (p[t] - o);
                    int bin = static_cast<int>(std::floor(p[t] * 10.0));
                    // A probability of 1 gives bin 10 and joins the last one; 0.37 falls in bin 3.
                    if (bin > 9) bin = 9;
                    if (bin < 0) bin = 0;
                    double* b = bins[2 * e + t][bin];
                    b[0] += 1.0;
                    b[1] += p[t];
                    b[2] += o;
                }
            }
        }
        for (int c = 0; c < 4; ++c) s->crps[h * 4 + c] = crps_count[c] > 0 ? crps[c] / crps_count[c] : NAN;
        for (int c = 0; c < 4; ++c) s->brier[h * 4 + c] = count > 0 ? brier[c] / count : NAN;
        s->count[h] = count;
        // The observation counts as one more draw beside a finite ensemble, so the expected
        // squared error of the mean exceeds the variance by this factor: 1.1 for 10 members.
        const double inflation = (members + 1.0) / members;
        for (int e = 0; e < 2; ++e)
            s->spread_skill[h * 2 + e] =
                count > 0 ? std::sqrt(inflation * (variance[e] / count)) / std::sqrt(squares[e] / count) : NAN;
    }
    // Tables run raw low, raw high, corrected low, corrected high; an empty bin keeps count 0 with
    // NaN means.
    for (int t = 0; t < 4; ++t)
        for (int b = 0; b < 10; ++b) {
            const double n = bins[t][b][0];
            double* out = s->reliability + (t * 10 + b) * 3;
            out[0] = n;
            out[1] = n > 0.0 ? bins[t][b][1] / n : NAN;
            out[2] = n > 0.0 ? bins[t][b][2] / n : NAN;
        }
    return ORVALIS_OK;
}
