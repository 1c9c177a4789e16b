// Potential evapotranspiration series at a fixed time step from a latitude,
// twelve monthly mean temperatures and a start date: a daily temperature
// curve from the harmonic fit, a daily PE of (radiation x (T + 5) x 0.01)
// kept by calendar date, and for sub-daily steps the share of the day's value
// under a daily cycle 1 - cos(pi h / 12) that peaks at noon. The stamps lie
// on one grid from the start, so a series computed in parts, each carrying
// the walk along the stamps to the next, is the whole series to the bit.
#include "internal/date_code.h"
#include "evapotranspiration/harmonics.h"
#include "numerics/deterministic_math.h"
#include "orvalis.h"
#include "trace/trace_lines.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int kMaxStepsPerDay = 1440; // steps of one minute or longer
constexpr double kHalfPi = 1.5707963267948966;
const double kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Steps per day of an accepted sub-daily step, 0 for a step of a day or more,
// -1 for a step that is refused: not a number, not positive, not dividing
// the day into whole steps, or shorter than a minute.
int steps_per_day(double hours)
{
    if (hours >= 24.0) return 0;
    if (!(hours > 0.0)) return -1;
    const double per_day = 24.0 / hours;
    if (per_day != std::floor(per_day) || per_day > kMaxStepsPerDay) return -1;
    return static_cast<int>(per_day);
}

// Daily PE by date: table[day][month], day and month from 1.
typedef double DailyTable[32][13];

// Daily value of the day number's calendar date. The day numbers of 29
// February 1900 and 2100 (60 and 73110), which belong to no date, take the
// 29 February entry; a day beyond the calendar gives no value.
double daily_value(const DailyTable table, double day_number)
{
    CalendarDate d;
    if (date_of_day_number(day_number, &d)) return table[d.day][d.month];
    if (date_of_day_number(day_number - 1.0, &d) && d.month == 2 && d.day == 28) return table[29][2];
    return std::numeric_limits<double>::quiet_NaN();
}

// Time stamps of the output, counted exactly: stamp i lies at position
// start + i * step on a grid of per_day units a day, so a stamp falls on
// 00:00 exactly when its position is a multiple of per_day. Steps that are
// not a whole number of grid units fall back to the stamp formula in doubles.
struct StampGrid {
    bool exact;
    double first_day; // whole day number of the start
    int64_t start, step, per_day;
    double npas, date_dep;
};

StampGrid stamp_grid(double npas, double date_dep, int n_per_day)
{
    StampGrid g = {false, std::floor(date_dep), 0, 0, 1, npas, date_dep};
    int64_t minute = static_cast<int64_t>(std::llround((date_dep - g.first_day) * 1440.0));
    if (minute >= 1440) {
        g.first_day += 1.0;
        minute -= 1440;
    }
    if (n_per_day > 0) {
        // Sub-daily: a grid of 1440 n units a day, a step of 1440 units.
        g.per_day = 1440LL * n_per_day;
        g.step = 1440;
        g.start = minute * n_per_day;
        g.exact = true;
    } else {
        // A whole number of minutes small enough that start + i * step
        // stays within 64 bits for every int i (about 7,600 years).
        const double step_minutes = npas * 60.0;
        if (step_minutes == std::floor(step_minutes) && step_minutes > 0.0 && step_minutes <= 4e9) {
            g.per_day = 1440;
            g.step = static_cast<int64_t>(step_minutes);
            g.start = minute;
            g.exact = true;
        }
    }
    return g;
}

// Day number of stamp i, whether it falls on 00:00, and on the exact grid
// its position within its day.
double stamp(const StampGrid& g, int i, bool* midnight, int64_t* in_day)
{
    if (!g.exact) {
        const double D = ((i * g.npas) * 0.041666666666666664) + g.date_dep;
        *midnight = D == std::floor(D);
        *in_day = 0;
        return D;
    }
    const int64_t pos = g.start + static_cast<int64_t>(i) * g.step;
    *midnight = pos % g.per_day == 0;
    *in_day = pos % g.per_day;
    return g.first_day + static_cast<double>(pos / g.per_day) +
           static_cast<double>(pos % g.per_day) / static_cast<double>(g.per_day);
}

// A positive start code must be a date of the calendar with a day number
// (from 1900 on); a start code of 0 or less starts on 1 January 1900.
bool start_refused(double start_code)
{
    CalendarDate date;
    return start_code > 0.0 &&
           (!start_date(start_code, &date) || DATE2DOUBLE(date.year, date.month, date.day) == -999.0);
}

// What a run refuses: ORVALIS_E_STEP for a step that is not a number, not
// positive, shorter than a minute or not dividing the day; ORVALIS_E_PARAMS
// for a latitude beyond a pole (a latitude given in degrees, say) or not a
// number; ORVALIS_E_ARGUMENT for a start refused.
int refusal(double npas, double lat, double start_code)
{
    if (steps_per_day(npas) < 0) return ORVALIS_E_STEP;
    if (!(lat >= -kHalfPi && lat <= kHalfPi)) return ORVALIS_E_PARAMS;
    if (start_refused(start_code)) return ORVALIS_E_ARGUMENT;
    return ORVALIS_OK;
}

// The daily values by date and, below a day, the share of each step of the
// day: everything a value needs besides its stamp.
struct Curves {
    DailyTable table;
    double share[kMaxStepsPerDay + 1];
};

void fill_curves(double npas, int n_per_day, double lat, const double* temp_integ, Curves* k)
{
    for (int d = 0; d < 32; ++d)
        for (int m = 0; m < 13; ++m) k->table[d][m] = 0.0;
    for (int i = 0; i <= kMaxStepsPerDay; ++i) k->share[i] = 0.0;
    if (n_per_day > 0) {
        double b = 0.0, a = npas;
        for (int i = 1; i <= n_per_day; ++i) {
            k->share[i] = ((orvalis::math::cos(0.26179938775 * b - 1.5707963265) - orvalis::math::cos(0.26179938775 * a - 1.5707963265)) *
                               3.8197186349225905 +
                           npas) *
                          0.041666666666666664;
            b = b + npas;
            a = a + npas;
        }
    }

    double c[9];
    FOUR(kMonthLength, temp_integ, c);
    double t = 0.0;
    for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= kMonthLength[m - 1]; ++d) {
            const double t1 = t + 1.0;
            double Td = c[0];
            for (int j = 0; j < 4; ++j) {
                const double w = kHarmonicFrequency[j];
                Td = Td + (c[2 * j + 1] * (orvalis::math::sin(w * t1) - orvalis::math::sin(w * t)) +
                           c[2 * j + 2] * (orvalis::math::cos(w * t1) - orvalis::math::cos(w * t)));
            }
            k->table[d][m] = Td <= -5.0 ? 0.0 : (RAYONEXT(t1, lat) * (Td + 5.0)) * 0.01;
            t = t1;
        }
    }
    k->table[29][2] = (k->table[1][3] + k->table[28][2]) * 0.5;
}

// Where the walk along the stamps stands: the index of the next stamp,
// whether a stamp has fallen on 00:00, the daily value of the last one
// that did and the steps since it.
struct Walk {
    int64_t next;
    bool walking;
    double current;
    int j;
};

// Values of stamps walk->next .. walk->next + n - 1. Each stamp at 00:00
// takes its date through the date-code conversion, with its trace line when
// traced (the whole run of c_ETP), without it otherwise.
void walk_stamps(const StampGrid& grid, const Curves& k, int n_per_day, int n, bool traced, Walk* walk, double* out)
{
    const int64_t step_units = grid.step > 0 ? grid.step : 1;
    for (int i = 0; i < n; ++i) {
        bool midnight;
        int64_t in_day;
        const double D = stamp(grid, walk->next + i, &midnight, &in_day);
        int share_index;
        if (midnight) {
            double code = 0.0;
            if (traced) {
                const int mode1 = 1;
                c_CONVDATE(1, &mode1, &D, &code);
            } else {
                code = code_of_day_number(D);
            }
            CalendarDate date;
            if (code != -999.0 && decode_date_code(code, &date)) walk->current = k.table[date.day][date.month];
            else walk->current = daily_value(k.table, D);
            walk->j = 0;
            walk->walking = true;
            share_index = 1;
        } else if (walk->walking) {
            walk->j = walk->j + 1;
            share_index = walk->j + 1;
        } else {
            // Before the first 00:00 stamp: the stamp's own day, and below a
            // day the share of the step the stamp opens within that day.
            walk->current = daily_value(k.table, std::floor(D));
            share_index = grid.exact ? static_cast<int>(in_day / step_units) + 1 : 1;
        }
        out[i] = n_per_day > 0 ? walk->current * k.share[share_index] : walk->current;
    }
    walk->next += n;
}

void month_integrals(const double* temps, double* temp_integ)
{
    for (int k = 0; k < 12; ++k) temp_integ[k] = kMonthLength[k] * temps[k];
}

} // namespace

extern "C" void c_ETP(int nval, const double* npas_in, const double* lat_in, const double* temps,
                      const double* start_code, double* out)
{
    const double npas = *npas_in;
    const double lat = *lat_in;
    const int n_per_day = steps_per_day(npas);
    if (refusal(npas, lat, *start_code) != ORVALIS_OK && nval > 0) {
        out[0] = -9.999;
        return;
    }
    // The start's day number, its conversion traced (a start refused in a
    // run of no values has none).
    double date_dep = 1.0;
    if (*start_code > 0.0 && !start_refused(*start_code)) {
        const int mode0 = 0;
        double day = 0.0;
        c_CONVDATE(1, &mode0, start_code, &day);
        if (day != -999.0) date_dep = day;
    }

    double temp_integ[12];
    month_integrals(temps, temp_integ);

    if (trace_wanted()) {
        trace_printf("\nnval=%5d npas=%5.2f lat=%5.2f dateDep=%5.2f\n", nval, npas, lat, date_dep);
        for (int k = 0; k < 12; ++k) trace_printf("TEMPinteg[%2d]=%8.2f\n", k, temp_integ[k]);
    }

    Curves curves;
    fill_curves(npas, n_per_day, lat, temp_integ, &curves);
    Walk walk = {0, false, 0.0, 0};
    walk_stamps(stamp_grid(npas, date_dep, n_per_day), curves, n_per_day, nval, true, &walk, out);
}

extern "C" int orvalis_etp_run(int n, double step, double lat, const double* temps, double start, double* state,
                               double* out)
{
    if (n < 0 || !temps || !state || (n > 0 && !out)) return ORVALIS_E_ARGUMENT;
    const int refused = refusal(step, lat, start);
    if (refused != ORVALIS_OK) return refused;
    const double next = state[0], walking = state[1], current = state[2], j = state[3];
    // The index stays within the int range of the whole run, so that the
    // stamps are those of c_ETP's grid.
    if (!(next >= 0.0 && next <= 2147483647.0 && next == std::floor(next)) || !(walking == 0.0 || walking == 1.0) ||
        std::isinf(current) || !(j >= 0.0 && j <= next && j == std::floor(j)) || next + n > 2147483647.0)
        return ORVALIS_E_STATE;
    const int n_per_day = steps_per_day(step);
    // Below a day a stamp at 00:00 recurs every n_per_day steps.
    if (n_per_day > 0 && walking == 1.0 && j >= n_per_day) return ORVALIS_E_STATE;
    double date_dep = 1.0;
    if (start > 0.0) {
        const double day = day_number_of_code(start);
        if (day != -999.0) date_dep = day;
    }
    double temp_integ[12];
    month_integrals(temps, temp_integ);
    Curves curves;
    fill_curves(step, n_per_day, lat, temp_integ, &curves);
    Walk walk = {static_cast<int64_t>(next), walking == 1.0, current, static_cast<int>(j)};
    walk_stamps(stamp_grid(step, date_dep, n_per_day), curves, n_per_day, n, false, &walk, out);
    state[0] = static_cast<double>(walk.next);
    state[1] = walk.walking ? 1.0 : 0.0;
    state[2] = walk.current;
    state[3] = walk.j;
    return ORVALIS_OK;
}
