// Generation of a daily rainfall series from the parameter table and the
// caller's random numbers: a three-class Markov chain by two-month group,
// small amounts from the truncated exponential law scaled to S, large
// amounts as S plus an exponential excess. The chain's state (the date and
// the class of the last day) carries a run from one block of days to the
// next.
#include "internal/date_code.h"
#include "numerics/deterministic_math.h"
#include "orvalis.h"
#include "raingen/parameter_table.h"

#include <cmath>
#include <limits>

namespace {

// The class a day's amount p gives the next day: 1 dry (0), 2 small (up to
// S), 3 large (above S). An amount that is negative or not a number names
// no class: the class before holds.
int class_after(double p, double S, int before)
{
    if (p == 0.0) return 1;
    if (p > 0.0 && p <= S) return 2;
    if (p > S) return 3;
    return before;
}

// Generates n days after the day of date whose class is *state: U[i]
// chooses the class of day i, V[i] its amount. Moves date and *state to the
// last day generated.
void generate(int n, const double* table, const double* U, const double* V, CalendarDate* date, int* state,
              double* out)
{
    const double S = table[cell(7, 1)];
    for (int i = 0; i < n; ++i) {
        DEMAIN(&date->day, &date->month, &date->year);
        const int g = two_month_group(date->month);
        const int c = *state;
        const double u = U[i];
        double amount;
        if (u <= table[7 * (2 * c - 1) + g]) {
            amount = 0.0;
        } else if (u <= table[14 * c + g]) {
            const double v = V[i];
            const double k = table[cell(g + 1, 8)];
            if (std::fabs(k) < 3e-8) amount = v * S;
            else amount = orvalis::math::log(1.0 + v * (orvalis::math::exp(k) - 1.0)) * (S / k);
        } else {
            // The excess over S is exponential: -ln(v) times the mean
            // excess, for v in (0, 1]. A v of exactly 0 (a uniform draw
            // may give it) is read as the smallest positive double, so the
            // excess is at most 744.4 times the mean and never infinite.
            double v = V[i];
            if (v == 0.0) v = std::numeric_limits<double>::denorm_min();
            amount = S - orvalis::math::log(v) * table[cell(g + 1, 1)];
        }
        out[i] = amount;
        *state = class_after(amount, S, c);
    }
}

} // namespace

extern "C" int orvalis_rain_table_unestimated(const double* table)
{
    // Row 7 column 8, the last cell, is never read.
    for (int i = 0; i < kTableCells - 1; ++i)
        if (table[i] == kUnestimated) return i;
    return -1;
}

extern "C" int orvalis_genepluie_initial_state(double start, double first, const double* table, double* state)
{
    if (!table || !state) return ORVALIS_E_ARGUMENT;
    CalendarDate date;
    if (!start_date(start, &date)) return ORVALIS_E_ARGUMENT;
    if (orvalis_rain_table_unestimated(table) >= 0) return ORVALIS_E_PARAMS;
    // A first amount that is negative or not a number: day 0 is dry.
    state[0] = date.year;
    state[1] = date.month;
    state[2] = date.day;
    state[3] = class_after(first, table[cell(7, 1)], 1);
    return ORVALIS_OK;
}

extern "C" int orvalis_genepluie_run(int n, const double* table, const double* U, const double* V, double* state,
                                     double* out)
{
    if (n < 0 || !table || !state || (n > 0 && (!U || !V || !out))) return ORVALIS_E_ARGUMENT;
    if (orvalis_rain_table_unestimated(table) >= 0) return ORVALIS_E_PARAMS;
    // The day must be a date of the calendar and its class one of the three.
    const double y = state[0], m = state[1], d = state[2], c = state[3];
    if (!(y >= 1.0 && y <= 2147483647.0 && y == std::floor(y) && m >= 1.0 && m <= 12.0 && m == std::floor(m) &&
          d >= 1.0 && d <= 31.0 && d == std::floor(d) && (c == 1.0 || c == 2.0 || c == 3.0)))
        return ORVALIS_E_STATE;
    CalendarDate date = {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
    if (date.day > 1) {
        // The day exists when stepping from the day before lands on it.
        CalendarDate before = {date.year, date.month, date.day - 1};
        DEMAIN(&before.day, &before.month, &before.year);
        if (before.day != date.day || before.month != date.month) return ORVALIS_E_STATE;
    }
    int cls = static_cast<int>(c);
    generate(n, table, U, V, &date, &cls, out);
    state[0] = date.year;
    state[1] = date.month;
    state[2] = date.day;
    state[3] = cls;
    return ORVALIS_OK;
}

extern "C" void c_GENEPLUIE(int m, const double* start, const double* U, const double* table,
                            const double* first, double* out)
{
    if (m < 1) return;
    out[0] = *first;
    CalendarDate date;
    if (!start_date(*start, &date) || orvalis_rain_table_unestimated(table) >= 0) {
        for (int i = 1; i < m; ++i) out[i] = kUnestimated;
        return;
    }
    // A first amount that is negative or not a number: day 0 is dry.
    int state = class_after(*first, table[cell(7, 1)], 1);
    generate(m - 1, table, U + 1, U + m + 1, &date, &state, out + 1);
}
