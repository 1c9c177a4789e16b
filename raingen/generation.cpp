// Generation of a daily rainfall series from the parameter table and the
// caller's random numbers: a three-class Markov chain by two-month group,
// small amounts from the truncated exponential law scaled to S, large
// amounts as S plus an exponential excess.
#include "internal/date_code.h"
#include "orvalis.h"
#include "raingen/parameter_table.h"

#include <cmath>
#include <limits>

extern "C" void c_GENEPLUIE(int m, const double* start, const double* U, const double* table,
                            const double* first, double* out)
{
    if (m < 1) return;
    out[0] = *first;
    CalendarDate date;
    bool usable = start_date(*start, &date);
    // Every cell but row 7 column 8 must hold an estimate.
    for (int i = 0; i < kTableCells - 1 && usable; ++i)
        if (table[i] == kUnestimated) usable = false;
    if (!usable) {
        for (int i = 1; i < m; ++i) out[i] = kUnestimated;
        return;
    }

    const double S = table[cell(7, 1)];
    int state = 1; // a first amount that is negative or not a number: day 0 is dry
    for (int i = 1; i < m; ++i) {
        DEMAIN(&date.day, &date.month, &date.year);
        const int g = two_month_group(date.month);
        const double p = out[i - 1];
        if (p == 0.0) state = 1;
        else if (p > 0.0 && p <= S) state = 2;
        else if (p > S) state = 3;

        const double u = U[i];
        double amount;
        if (u <= table[7 * (2 * state - 1) + g]) {
            amount = 0.0;
        } else if (u <= table[14 * state + g]) {
            const double v = U[m + i];
            const double k = table[cell(g + 1, 8)];
            if (std::fabs(k) < 3e-8) amount = v * S;
            else amount = std::log(1.0 + v * (std::exp(k) - 1.0)) * (S / k);
        } else {
            // The excess over S is exponential: -ln(v) times the mean
            // excess, for v in (0, 1]. A v of exactly 0 (a uniform draw
            // may give it) is read as the smallest positive double, so the
            // excess is at most 744.4 times the mean and never infinite.
            double v = U[m + i];
            if (v == 0.0) v = std::numeric_limits<double>::denorm_min();
            amount = S - std::log(v) * table[cell(g + 1, 1)];
        }
        out[i] = amount;
    }
}
