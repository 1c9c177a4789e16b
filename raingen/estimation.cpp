// Estimation of the daily rain generator's parameters from an observed daily
// series: a threshold S = ln 2 x mean positive amount splits days into dry,
// small rain (0 < x <= S) and large rain (x > S); per two-month group the
// transition probabilities by class of the current day, the mean excess of
// large rain over S and the shape of the law of small amounts.
#include "internal/date_code.h"
#include "orvalis.h"
#include "raingen/parameter_table.h"

#include <cmath>

namespace {

// ln 2, correctly rounded: the constant of the threshold, written out
// rather than computed, so that no library's logarithm takes part.
constexpr double kLn2 = 0.6931471805599453;

// Counts of the days of each two-month group by class: dry, small rain,
// large rain.
struct ClassDays {
    int dry[6] = {}, small[6] = {}, large[6] = {};
};

// The threshold S between small and large rain, ln 2 x the mean positive
// amount, with the mean of every amount, both written to the table; S is
// kUnestimated without a positive amount. The last day only follows.
double threshold(int n, const double* x, double* table)
{
    double total = 0.0, positive_total = 0.0;
    int count = 0, positives = 0;
    for (int i = 0; i < n - 1; ++i) {
        // An amount that is not a number or infinite is missing: it takes
        // no part in the mean or the threshold (negative amounts do, as
        // they always have).
        if (!std::isfinite(x[i])) continue;
        total += x[i];
        ++count;
        if (x[i] > 0.0) {
            positive_total += x[i];
            ++positives;
        }
    }
    const double S = positives >= 1 ? kLn2 * (positive_total / positives) : kUnestimated;
    table[cell(7, 1)] = S;
    table[cell(7, 2)] = count >= 1 ? total / count : kUnestimated;
    return S;
}

// The transitions of each pair of days with both amounts present, filed
// under the two-month group of the second day: counts by class of the
// first day and of the second, the sums of small amounts and of the excess
// of large ones over S.
ClassDays count_transitions(int n, const double* x, double S, CalendarDate date, double* table)
{
    ClassDays days;
    for (int j = 0; j < n - 1; ++j) {
        const double x0 = x[j], x1 = x[j + 1];
        DEMAIN(&date.day, &date.month, &date.year);
        const int g = two_month_group(date.month);
        const int row = g + 1;
        if (!(x0 >= 0.0) || !(x1 >= 0.0) || !std::isfinite(x0) || !std::isfinite(x1)) continue;
        if (x0 == 0.0) {
            ++days.dry[g];
            if (x1 == 0.0) table[cell(row, 2)] += 1.0;
            if (x1 <= S) table[cell(row, 3)] += 1.0;
        }
        if (x0 > 0.0 && x0 <= S) {
            ++days.small[g];
            table[cell(row, 8)] += x0;
            if (x1 == 0.0) table[cell(row, 4)] += 1.0;
            if (x1 <= S) table[cell(row, 5)] += 1.0;
        }
        if (x0 > S) {
            ++days.large[g];
            table[cell(row, 1)] += x0 - S;
            if (x1 == 0.0) table[cell(row, 6)] += 1.0;
            if (x1 <= S) table[cell(row, 7)] += 1.0;
        }
    }
    return days;
}

// Counts and sums into probabilities and means, per group and class of the
// first day; a class of 5 days or fewer in a group is left unestimated.
// True when a cell was left so.
bool normalise_groups(const ClassDays& days, double S, double* table)
{
    bool marker = false;
    auto normalise = [&](int row, int count, const int* columns, int n_columns) {
        if (count > 5) {
            const double f = 1.0 / count;
            for (int k = 0; k < n_columns; ++k) table[cell(row, columns[k])] *= f;
            return f;
        }
        for (int k = 0; k < n_columns; ++k) table[cell(row, columns[k])] = kUnestimated;
        marker = true;
        return 0.0;
    };
    for (int g = 0; g < 6; ++g) {
        const int row = g + 1;
        static const int dry_columns[] = {2, 3};
        static const int small_columns[] = {4, 5};
        static const int large_columns[] = {1, 6, 7};
        normalise(row, days.dry[g], dry_columns, 2);
        const double f = normalise(row, days.small[g], small_columns, 2);
        if (days.small[g] > 5) table[cell(row, 8)] = TRONC((f / S) * table[cell(row, 8)]);
        else table[cell(row, 8)] = kUnestimated;
        normalise(row, days.large[g], large_columns, 3);
    }
    return marker;
}

} // namespace

extern "C" void c_GENEPAR(int n, const double* start, const double* x, double* table)
{
    for (int i = 0; i < kTableCells; ++i) table[i] = 0.0;
    CalendarDate date;
    if (!start_date(*start, &date)) {
        // No calendar to file the pairs under: nothing is estimated.
        for (int i = 0; i < kTableCells; ++i) table[i] = kUnestimated;
        return;
    }
    const double S = threshold(n, x, table);
    const ClassDays days = count_transitions(n, x, S, date, table);
    if (normalise_groups(days, S, table)) COMP(table);
}
