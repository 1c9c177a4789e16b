// Estimation of the daily rain generator's parameters from an observed daily
// series: a threshold S = ln 2 x mean positive amount splits days into dry,
// small rain (0 < x <= S) and large rain (x > S); per two-month group the
// transition probabilities by class of the current day, the mean excess of
// large rain over S and the shape of the law of small amounts.
#include "internal/date_code.h"
#include "orvalis.h"
#include "raingen/parameter_table.h"

#include <cmath>

extern "C" void c_GENEPAR(int n, const double* start, const double* x, double* table)
{
    for (int i = 0; i < kTableCells; ++i) table[i] = 0.0;
    CalendarDate date;
    if (!start_date(*start, &date)) {
        // No calendar to file the pairs under: nothing is estimated.
        for (int i = 0; i < kTableCells; ++i) table[i] = kUnestimated;
        return;
    }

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
    const double S = positives >= 1 ? std::log(2.0) * (positive_total / positives) : kUnestimated;
    table[cell(7, 1)] = S;
    table[cell(7, 2)] = count >= 1 ? total / count : kUnestimated;

    int dry[6] = {}, small[6] = {}, large[6] = {};
    for (int j = 0; j < n - 1; ++j) {
        const double x0 = x[j], x1 = x[j + 1];
        DEMAIN(&date.day, &date.month, &date.year);
        const int g = two_month_group(date.month);
        const int row = g + 1;
        if (!(x0 >= 0.0) || !(x1 >= 0.0) || !std::isfinite(x0) || !std::isfinite(x1)) continue;
        if (x0 == 0.0) {
            ++dry[g];
            if (x1 == 0.0) table[cell(row, 2)] += 1.0;
            if (x1 <= S) table[cell(row, 3)] += 1.0;
        }
        if (x0 > 0.0 && x0 <= S) {
            ++small[g];
            table[cell(row, 8)] += x0;
            if (x1 == 0.0) table[cell(row, 4)] += 1.0;
            if (x1 <= S) table[cell(row, 5)] += 1.0;
        }
        if (x0 > S) {
            ++large[g];
            table[cell(row, 1)] += x0 - S;
            if (x1 == 0.0) table[cell(row, 6)] += 1.0;
            if (x1 <= S) table[cell(row, 7)] += 1.0;
        }
    }

    bool marker = false;
    auto normalise = [&](int row, int days, const int* columns, int n_columns) {
        if (days > 5) {
            const double f = 1.0 / days;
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
        normalise(row, dry[g], dry_columns, 2);
        const double f = normalise(row, small[g], small_columns, 2);
        if (small[g] > 5) table[cell(row, 8)] = TRONC((f / S) * table[cell(row, 8)]);
        else table[cell(row, 8)] = kUnestimated;
        normalise(row, large[g], large_columns, 3);
    }
    if (marker) COMP(table);
}
