// The plain routines of the calendar, the unit hydrographs, the
// evapotranspiration (PE from daily temperatures included), the snow
// routine, the rain generator and the series utilities, with
// fuzzed sizes and values. Every routine's results sit between guard values
// in exact-size buffers, its read-only inputs are compared bit for bit
// after the call, and the properties its description in orvalis.h states
// are checked.
#include "fuzz/fuzz_support.h"
#include "orvalis.h"

#include <algorithm>
#include <climits>

namespace {

using fuzz::Exact;
using fuzz::Guarded;

// The largest series length drawn. A daily series of 3000 steps covers a little over eight years,
// so changes of month and year, and leap days, fall inside it.
constexpr int kMaxLength = 3000;
// Compared with == and bit for bit below, so it has to be the same double as the marker the
// routines write. The other missing values here, -999.0 and -9.99, are different numbers.
constexpr double kUnestimated = -9.999;

// The range starts at -2 so that routines also meet zero and negative counts. A caller that sizes
// a std::vector from the result has to clamp it first.
int length(FuzzedDataProvider& in)
{
    return in.ConsumeIntegralInRange<int>(-2, kMaxLength);
}

// A date code YYYYMMDDhhmm: mostly from plausible fields, sometimes any.
double date_code(FuzzedDataProvider& in)
{
    // One value in six leads here, and so does an exhausted input, for which the provider returns
    // the lower bound 0. The range reaches far beyond the twelve digits of a real code.
    if (in.ConsumeIntegralInRange<int>(0, 5) == 0) return fuzz::number(in, -1e13, 1e16);
    // The fields overshoot the calendar a little at their ends (month 0 or 13, day 0 or 32, hour
    // 24 or 25, minute 60), so near misses are as common as real dates.
    const double year = in.ConsumeIntegralInRange<int>(1890, 2400);
    const double month = in.ConsumeIntegralInRange<int>(0, 13);
    const double day = in.ConsumeIntegralInRange<int>(0, 32);
    const double hour = in.ConsumeIntegralInRange<int>(0, 25);
    const double minute = in.ConsumeIntegralInRange<int>(0, 60);
    // 2006, 1, 1, 12 and 30 give 200600000000 + 1000000 + 10000 + 1200 + 30 = 200601011230. The
    // sum is done in double because it exceeds a 32-bit int, and it stays exact, being a whole
    // number far below 2^53.
    return year * 1e8 + month * 1e6 + day * 1e4 + hour * 100.0 + minute;
}

// A reference kept apart from the library's own calendar. It sets no lower limit on the year;
// calendar() adds the 1900 limit itself.
bool gregorian_date(long long year, int month, int day)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first because it indexes kDays on the last line; month 0 or 13 would
    // read outside the table.
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // For 29 February 1900 the year divides by 100 but not by 400, so leap is false, the limit is
    // 28 and the date is refused. For 2000 the limit is 29.
    return day <= (month == 2 && leap ? 29 : kDays[month - 1]);
}

// Checks DATE2DOUBLE against gregorian_date, then DEMAIN by passing its result back through
// DATE2DOUBLE, then ROUND against its rule written out.
void calendar(FuzzedDataProvider& in)
{
    int year, month, day;
    if (in.ConsumeBool()) {
        year = in.ConsumeIntegralInRange<int>(1895, 2500);
        month = in.ConsumeIntegralInRange<int>(-1, 13);
        day = in.ConsumeIntegralInRange<int>(-1, 32);
    } else {
        // Any int at all, so years near INT_MAX and meaningless months and days reach the routines
        // too.
        year = in.ConsumeIntegral<int>();
        month = in.ConsumeIntegral<int>();
        day = in.ConsumeIntegral<int>();
    }
    const double d = DATE2DOUBLE(year, month, day);
    const bool valid = year >= 1900 && gregorian_date(year, month, day);
    // A valid date has a whole day number counted from 1 on 1 January 1900. Anything else, earlier
    // years included, has to give exactly -999.0.
    FUZZ_CHECK(valid ? (d >= 1.0 && d == std::floor(d)) : d == -999.0);
    if (year == 1900 && month == 1 && day == 1) FUZZ_CHECK(d == 1.0);

    // DEMAIN changes its arguments in place and takes them as day, month, year, the reverse of
    // DATE2DOUBLE. Working on copies keeps the drawn date for the comparisons.
    int dd = day, mm = month, yy = year;
    DEMAIN(&dd, &mm, &yy);
    // A month outside 1 to 12 has to leave the date alone. An impossible day in a real month is
    // called but not checked, and 31 December of INT_MAX is left out because the next year does
    // not fit an int.
    if (month < 1 || month > 12) {
        FUZZ_CHECK(dd == day && mm == month && yy == year);
    } else if (valid && !(year == INT_MAX && month == 12 && day == 31)) {
        // The next day of a date is a date, one day number later; two after
        // 28 February of a year divisible by 4 that is no Gregorian leap
        // year (1900, 2100 ...), which counts a 29 February day number.
        const bool skipped = month == 2 && day == 28 && year % 4 == 0 && !gregorian_date(year, 2, 29);
        // From 28 February 2100 the next day is 1 March, two numbers on; from 28 February 2023 it
        // is one number on. An impossible date from DEMAIN would give -999.0 here and fail.
        FUZZ_CHECK(DATE2DOUBLE(yy, mm, dd) == d + (skipped ? 2.0 : 1.0));
    }

    const double x = fuzz::number(in, -1e4, 1e4);
    const int r = ROUND(x);
    if (std::isnan(x)) {
        FUZZ_CHECK(r == 0);
    } else if (x > INT_MAX || x < INT_MIN) {
        // Values beyond the int range have to stop at the nearest limit. NaN is handled before
        // this, since it compares false with both limits.
        FUZZ_CHECK(r == (x > 0 ? INT_MAX : INT_MIN));
    } else {
        // The rule is the floor, except within 0.01 below the next whole number: 2.995 gives 3,
        // 2.98 gives 2, -1.5 gives -2 and -1.005 gives -1.
        const double chosen = x > std::ceil(x) - 0.01 ? std::ceil(x) : std::floor(x);
        if (chosen >= INT_MIN && chosen <= INT_MAX) FUZZ_CHECK(r == static_cast<int>(chosen));
    }
}

void convdate(FuzzedDataProvider& in)
{
    const int count = length(in);
    // Half of the runs stay around the two known modes, 0 and 1; the others take any int, which is
    // nearly always an unknown mode.
    const int mode = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-1, 2) : in.ConsumeIntegral<int>();
    // A negative count converted straight to size_t would ask for an enormous vector.
    std::vector<double> values(static_cast<size_t>(count > 0 ? count : 0));
    // Drawn independently of the mode, so date codes also arrive where day numbers are expected
    // and the reverse.
    const bool codes = in.ConsumeBool();
    // Once the input bytes run out, the rest of the series is filled with one valid code, so a
    // short input still gives a long series of usable dates.
    for (double& v : values)
        v = in.remaining_bytes() == 0 ? 200601011230.0
            : codes                   ? date_code(in)
                                      : fuzz::number(in, -10.0, 3e6);
    // The mode goes in by pointer, so the copy shows whether the routine wrote through it.
    const int mode_copy = mode;
    const Exact input(values);
    Guarded out(count);
    c_CONVDATE(count, &mode_copy, input.data(), out.data());
    FUZZ_CHECK(out.guards_intact() && input.unchanged_from(values) && mode_copy == mode);
    for (long i = 0; i < out.size(); ++i) {
        if (mode != 0 && mode != 1) {
            FUZZ_CHECK(out[i] == -999.0);
        } else if (mode == 0) {
            FUZZ_CHECK(out[i] == -999.0 || (std::isfinite(out[i]) && out[i] >= 1.0));
        } else {
            // The smallest code is 1 January 1900 at 00:00, the same instant as day number 1.0,
            // the lower limit of the other mode.
            FUZZ_CHECK(out[i] == -999.0 || (std::isfinite(out[i]) && out[i] >= 190001010000.0));
        }
    }
}

void etp(FuzzedDataProvider& in)
{
    const int nval = length(in);
    // The list mixes divisors of a day, whole days and longer, and refused steps: 7 does not
    // divide 24, and 0.001 gives about 24000 steps a day, above the limit of 1440.
    const double npas = fuzz::one_of(in, {24.0, 1.0, 3.0, 6.0, 0.5, 0.25, 1.0 / 60.0, 48.0, 720.0, 0.0, -1.0,
                                          fuzz::kNaN, 7.0, 0.001, 36.0, 0.1});
    const bool ordinary_lat = in.ConsumeBool();
    // The limits lie just inside plus and minus half of pi, the poles in radians.
    const double lat = ordinary_lat ? in.ConsumeFloatingPointInRange<double>(-1.5707963, 1.5707963)
                                    : fuzz::number(in, -10.0, 10.0);
    const std::vector<double> temps = fuzz::series(in, 12, -30.0, 40.0, in.ConsumeBool());
    const bool ordinary_start = in.ConsumeBool();
    const double start = ordinary_start ? in.ConsumeIntegralInRange<int>(1900, 2200) * 1e8 + 1010000.0
                                        : date_code(in);
    // The routine takes its scalars by pointer, so each one gets a buffer of exactly one element
    // and is compared after the call like a series.
    const Exact npas_in({npas}), lat_in({lat}), temps_in(temps), start_in({start});
    Guarded out(nval);
    c_ETP(nval, npas_in.data(), lat_in.data(), temps_in.data(), start_in.data(), out.data());
    FUZZ_CHECK(out.guards_intact());
    FUZZ_CHECK(npas_in.unchanged_from({npas}) && lat_in.unchanged_from({lat}) && temps_in.unchanged_from(temps) &&
               start_in.unchanged_from({start}));
    if (nval <= 0) return;
    const double per_day = 24.0 / npas;
    // Both tests are negated as a whole so that NaN, which fails every comparison, counts as
    // refused. A step of 36 passes by the first test alone, 3 passes with 8 steps a day, and 7 is
    // refused at 3.43 steps.
    const bool refused = !(npas >= 24.0) &&
                         !(npas > 0.0 && per_day == std::floor(per_day) && per_day <= 1440.0);
    if (refused) {
        // A refusal is signalled in the first cell alone; the rest of the result has to stay
        // unwritten.
        FUZZ_CHECK(fuzz::same_bits(out[0], -9.999) && out.untouched_from(1));
        return;
    }
    // Ordinary latitudes, temperatures and start dates give PE values, as
    // long as the series stays within the calendar (a day beyond it has no
    // value).
    if (ordinary_lat && ordinary_start && fuzz::all_within(temps, 100.0) && npas <= 1e5)
        for (long i = 0; i < out.size(); ++i) FUZZ_CHECK(std::isfinite(out[i]) && out[i] >= 0.0);
}

void pe_oudin(FuzzedDataProvider& in)
{
    const int n = length(in);
    const bool ordinary_lat = in.ConsumeBool();
    const double lat =
        ordinary_lat ? in.ConsumeFloatingPointInRange<double>(-1.5707963, 1.5707963) : fuzz::number(in, -10.0, 10.0);
    const double start =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(1900, 2200) * 1e8 + 1010000.0 : date_code(in);
    const std::vector<double> T = fuzz::series(in, n > 0 ? n : 0, -60.0, 60.0, in.ConsumeBool());
    const Exact T_in(T);
    Guarded pe(n);
    // An empty or negative count comes with a null temperature pointer, so the routine has to
    // settle the count before it reads the series.
    const int status = orvalis_pe_oudin(n, lat, start, n > 0 ? T_in.data() : nullptr, pe.data());
    FUZZ_CHECK(pe.guards_intact() && T_in.unchanged_from(T));
    if (status != ORVALIS_OK) {
        FUZZ_CHECK(pe.untouched_from(0));
        return;
    }
    // This works in one direction: acceptance proves the count and the latitude were in range.
    // Which inputs are refused, a bad start date for instance, is not predicted here.
    FUZZ_CHECK(n >= 0 && lat >= -1.5707963267948966 && lat <= 1.5707963267948966);
    // A finite temperature gives a finite PE of 0 or more, 0 at or below -5.
    for (long i = 0; i < pe.size(); ++i) {
        // One bad temperature costs its own step, not the whole call. At exactly -5 the sum T + 5
        // is 0, so the PE has to be 0.
        if (!std::isfinite(T[i]))
            FUZZ_CHECK(std::isnan(pe[i]));
        else
            FUZZ_CHECK(std::isfinite(pe[i]) && pe[i] >= 0.0 && (T[i] + 5.0 > 0.0 || pe[i] == 0.0));
    }
}

void snow(FuzzedDataProvider& in)
{
    const int layers = in.ConsumeIntegralInRange<int>(-1, 8);
    const int N = layers > 0 ? layers : 0;
    const bool ordinary = in.ConsumeBool();
    const std::vector<double> Z = fuzz::series(in, N, -500.0, 4500.0, !ordinary);
    orvalis_snow_parameters p;
    // Comes before the assignments below, so the fields they do not set keep the library's
    // defaults. An ordinary run changes only the layers, elevations, C1 and C2.
    orvalis_snow_defaults(&p);
    p.layers = layers;
    const Exact Z_in(Z);
    p.elevations = N > 0 ? Z_in.data() : nullptr;
    p.reference_elevation = fuzz::number(in, -500.0, 4500.0, !ordinary);
    p.C1 = fuzz::number(in, ordinary ? 0.0 : -0.5, ordinary ? 1.0 : 1.5, !ordinary);
    p.C2 = fuzz::number(in, ordinary ? 0.0 : -1.0, 20.0, !ordinary);
    if (!ordinary) {
        p.precipitation_gradient = fuzz::number(in, -0.01, 0.01);
        p.gradient_ceiling = fuzz::number(in, 0.0, 9000.0);
        p.rain_above = fuzz::number(in, -5.0, 5.0);
    }
    const double step = fuzz::one_of(in, {24.0, 1.0, 6.0, 12.0, 48.0, 0.5, 7.0, 0.0, -1.0, fuzz::kNaN, fuzz::kInf});
    const int n = length(in);
    const std::vector<double> P = fuzz::series(in, n > 0 ? n : 0, -1.0, 80.0, in.ConsumeBool());
    const std::vector<double> T = fuzz::series(in, n > 0 ? n : 0, -40.0, 40.0, in.ConsumeBool());
    const Exact P_in(P), T_in(T);
    // Three values per layer, stored block by block: the packs at 0 to N-1, the thermal states at
    // N to 2N-1, then the thresholds.
    const long length_ = 3L * N;
    Guarded state(length_);
    // The null argument stands for the thresholds, which are then derived from the series.
    const int started = orvalis_snow_initial_state(&p, step, n > 0 ? n : 0, n > 0 ? P_in.data() : nullptr,
                                                   n > 0 ? T_in.data() : nullptr, nullptr, state.data());
    FUZZ_CHECK(state.guards_intact());
    if (started != ORVALIS_OK) {
        FUZZ_CHECK(state.untouched_from(0));
        return;
    }
    // Sometimes a state of any values.
    if (in.ConsumeBool())
        for (long i = 0; i < length_; ++i) state[i] = fuzz::number(in, -10.0, 500.0);
    // Taken after the state may have been overwritten, so that a refused run is compared with
    // exactly what it was handed.
    const std::vector<double> before = state.values();
    // The packs hold one column of n steps per layer, hence n times N cells. The product is formed
    // as a long.
    Guarded liquid(n), packs(static_cast<long>(n > 0 ? n : 0) * N);
    const int status = orvalis_snow_run(n, step, &p, n > 0 ? P_in.data() : nullptr, n > 0 ? T_in.data() : nullptr,
                                        state.data(), n > 0 ? liquid.data() : nullptr, n > 0 ? packs.data() : nullptr);
    FUZZ_CHECK(state.guards_intact() && liquid.guards_intact() && packs.guards_intact());
    FUZZ_CHECK(P_in.unchanged_from(P) && T_in.unchanged_from(T) && Z_in.unchanged_from(Z));
    if (status != ORVALIS_OK) {
        FUZZ_CHECK(fuzz::same_bits(state.data(), before.data(), length_) && liquid.untouched_from(0)
                   && packs.untouched_from(0));
        return;
    }
    // The state stays in its domain and every pack is 0 or more; a step
    // not missing gives liquid water of 0 or more.
    for (long k = 0; k < N; ++k)
        FUZZ_CHECK(state[k] >= 0.0 && std::isfinite(state[k]) && state[N + k] <= 0.0 && std::isfinite(state[N + k]));
    for (long i = 0; i < packs.size(); ++i) FUZZ_CHECK(packs[i] >= 0.0);
    for (long i = 0; i < liquid.size(); ++i) {
        // Written as !(P >= 0) so that NaN counts as missing along with negative amounts. P = 0 is
        // an ordinary dry step.
        const bool missing = !(P[i] >= 0.0) || !std::isfinite(P[i]) || !std::isfinite(T[i]);
        FUZZ_CHECK(missing ? std::isnan(liquid[i]) : liquid[i] >= 0.0);
    }
}

void ordinates(FuzzedDataProvider& in)
{
    const double t = fuzz::number(in, -5.0, 1000.0);
    const double d = fuzz::number(in, -1.0, 600.0);
    const double t2 = fuzz::number(in, -5.0, 1000.0);
    if (!std::isnan(t) && !std::isnan(d)) {
        const double s1 = SS1(t, d), s2 = SS2(t, d);
        FUZZ_CHECK(s1 >= 0.0 && s1 <= 1.0 && s2 >= 0.0 && s2 <= 1.0);
        if (t < 0.0) FUZZ_CHECK(s1 == 0.0 && s2 == 0.0);
        // With no duration the curves become steps. At t = 0 SS1 is already 1 while SS2 is still
        // 0, which is why one test uses < and the other <=.
        if (d <= 0.0) FUZZ_CHECK(s1 == (t < 0.0 ? 0.0 : 1.0) && s2 == (t <= 0.0 ? 0.0 : 1.0));
        // Both curves are complete at twice d: with d = 3, from t = 6 on.
        if (d > 0.0 && t >= 2.0 * d) FUZZ_CHECK(s1 == 1.0 && s2 == 1.0);
        // S-curves never fall.
        if (!std::isnan(t2) && t2 >= t) FUZZ_CHECK(SS1(t2, d) >= s1 && SS2(t2, d) >= s2);
    }

    // Ordinate blocks: each routine writes its whole block and nothing else.
    const int index = in.ConsumeIntegralInRange<int>(0, 40);
    const int count = in.ConsumeIntegralInRange<int>(-2, 500);
    const long block = count > 0 ? count : 0;
    const double x = fuzz::number(in, -2.0, 400.0);
    const double fresh = -1234.5;
    for (int routine = 0; routine < 3; ++routine) {
        // Room for the offset and three blocks, filled with a known value so that a stray write
        // shows. With index 2 and count 5, UH1 owns cells 2 to 6 and the other two routines own
        // cells 7 to 16.
        Guarded values(index + 3 * block, fresh);
        long first, written;
        if (routine == 0) {
            UH1(index, count, values.data(), d);
            first = index;
            written = block;
        } else {
            if (routine == 1) UH2(index, count, values.data(), d);
            else UHDEC(index, count, values.data(), x);
            first = index + block;
            written = 2 * block;
        }
        FUZZ_CHECK(values.guards_intact());
        for (long i = 0; i < values.size(); ++i) {
            const bool inside = i >= first && i < first + written;
            if (!inside) {
                FUZZ_CHECK(values[i] == fresh);
                continue;
            }
            const long j = i - first;
            // Ordinate j is the rise of the S-curve from j to j + 1, the first one from 0 to 1.
            // The comparison is by bits, so the routine has to form the same difference.
            if (routine == 0) FUZZ_CHECK(fuzz::same_bits(values[i], SS1(j + 1, d) - SS1(j, d)));
            if (routine == 1) FUZZ_CHECK(fuzz::same_bits(values[i], SS2(j + 1, d) - SS2(j, d)));
            // The parameter differs by routine: x for UHDEC, d for the other two. A NaN parameter
            // is skipped because the range test could not hold.
            if (!std::isnan(routine == 2 ? x : d)) FUZZ_CHECK(values[i] >= 0.0 && values[i] <= 1.0);
        }
        if (routine == 2 && std::isfinite(x)) {
            double sum = 0.0;
            for (long i = first; i < first + written; ++i) sum += values[i];
            // The ordinates share out at most one unit. The margin covers the rounding of up to
            // 1000 additions.
            FUZZ_CHECK(sum <= 1.0 + 1e-12);
        }
    }
}

void harmonics(FuzzedDataProvider& in)
{
    static const double kMonths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool months = in.ConsumeBool();
    std::vector<double> lengths(kMonths, kMonths + 12);
    if (!months) lengths = fuzz::series(in, 12, 0.0, 40.0);
    const bool bounded = in.ConsumeBool();
    const std::vector<double> values = fuzz::series(in, 12, -500.0, 1500.0, !bounded);
    const Exact L(lengths), V(values);
    Guarded c(9, 0.0);
    FOUR(L.data(), V.data(), c.data());
    FUZZ_CHECK(c.guards_intact() && L.unchanged_from(lengths) && V.unchanged_from(values));
    // Finite coefficients are required only with real month lengths and ordinary values; arbitrary
    // lengths may add up to zero or overflow.
    if (months && bounded)
        for (long i = 0; i < 9; ++i) FUZZ_CHECK(std::isfinite(c[i]));

    // The day runs more than a year either side of the usual range, and the angle just beyond plus
    // and minus pi, so the result has to stay finite and non-negative there too.
    const double J = fuzz::number(in, -400.0, 800.0);
    const double phi = fuzz::number(in, -3.2, 3.2);
    const double r = RAYONEXT(J, phi);
    if (std::isfinite(J) && std::isfinite(phi)) FUZZ_CHECK(std::isfinite(r) && r >= 0.0);
}

void shapes(FuzzedDataProvider& in)
{
    const double x = fuzz::number(in, 0.0, 1.0);
    const double k = TRONC(x);
    // A shape whose e^|k| is finite, so that generated amounts stay finite.
    if (!std::isnan(x)) FUZZ_CHECK(std::isfinite(k) && std::isfinite(std::exp(std::fabs(k))));
    // Close to one half the shape has to be this straight line exactly: x = 0.500000001 gives
    // about 1.2e-8, and 0.5 gives 0.
    if (std::fabs(x - 0.5) < 2.5e-9) FUZZ_CHECK(fuzz::same_bits(k, 12.0 * (x - 0.5)));
    // Arguments outside 0 to 1 are treated as the nearer end, here and on the next line.
    if (x > 1.0) FUZZ_CHECK(fuzz::same_bits(k, TRONC(1.0)));
    if (x < 0.0) FUZZ_CHECK(fuzz::same_bits(k, TRONC(0.0)));

    // COMP: missing cells of rows 1-6 take the mean of their ring
    // neighbours, column by column, up to the first column with two
    // neighbouring groups missing.
    std::vector<double> table(56);
    // The number of tenths of the cells marked missing, from none to eight, so both sparse gaps
    // and neighbouring ones come up.
    const int missing_share = in.ConsumeIntegralInRange<int>(0, 8);
    for (double& v : table)
        v = in.ConsumeIntegralInRange<int>(0, 9) < missing_share ? kUnestimated : fuzz::number(in, 0.0, 1.0);
    Guarded t(table);
    COMP(t.data());
    FUZZ_CHECK(t.guards_intact());
    // One past the last column, meaning no column stops the filling. The table is stored by
    // columns of 7 rows, so cell (row, column) is at (row - 1) + 7 * (column - 1).
    int stop = 9;
    for (int column = 1; column <= 8 && stop == 9; ++column)
        for (int g = 0; g < 6; ++g)
            if (table[g + 7 * (column - 1)] == kUnestimated && table[(g + 1) % 6 + 7 * (column - 1)] == kUnestimated)
                stop = column;
    for (int column = 1; column <= 8; ++column) {
        for (int row = 1; row <= 7; ++row) {
            const int i = (row - 1) + 7 * (column - 1);
            if (row == 7 || column >= stop || table[i] != kUnestimated) {
                FUZZ_CHECK(fuzz::same_bits(t[i], table[i]));
                continue;
            }
            const int g = row - 1;
            // Rows 1 to 6 form a ring: for row 1, g = 0 picks groups 5 and 1, that is rows 6 and
            // 2. Before the stop column no missing cell has a missing neighbour, so the marker
            // never enters a mean.
            const double mean = (table[(g + 5) % 6 + 7 * (column - 1)] + table[(g + 1) % 6 + 7 * (column - 1)]) * 0.5;
            FUZZ_CHECK(fuzz::same_bits(t[i], mean));
        }
    }
}

// Rows 1-6, columns 2-7 of a parameter table: probabilities, or unestimated.
bool probabilities_ok(const Guarded& table)
{
    for (int column = 2; column <= 7; ++column)
        for (int row = 1; row <= 6; ++row) {
            const double p = table[(row - 1) + 7 * (column - 1)];
            // Phrased as a negated condition so that NaN fails as well. The first and last columns
            // and row 7 hold other quantities and are not tested here.
            if (!(p == kUnestimated || (p >= 0.0 && p <= 1.0))) return false;
        }
    return true;
}

void rain_generator(FuzzedDataProvider& in)
{
    const int n = length(in);
    const bool physical = in.ConsumeBool();
    const std::vector<double> rain = fuzz::series(in, n, physical ? 0.0 : -5.0, 80.0, !physical);
    const bool ordinary_start = in.ConsumeBool();
    const double start = ordinary_start ? in.ConsumeIntegralInRange<int>(1900, 2100) * 1e8 + 1010000.0
                                        : date_code(in);
    const Exact x(rain), start_in({start});
    Guarded table(56);
    c_GENEPAR(n, start_in.data(), x.data(), table.data());
    FUZZ_CHECK(table.guards_intact() && x.unchanged_from(rain) && start_in.unchanged_from({start}));
    FUZZ_CHECK(probabilities_ok(table));
    // All 56 cells have to be written, row 7 and the first column included, because the generator
    // is handed the whole table.
    for (long i = 0; i < 56; ++i) FUZZ_CHECK(!fuzz::same_bits(table[i], fuzz::unwritten()));
    // Amounts whose sums stay finite (others, non-numbers and infinities,
    // are missing) give shapes whose e^|k| is finite.
    bool summable = true;
    // At most 3000 amounts of 1e300 add up to 3e303, still below the largest double of about
    // 1.8e308.
    for (double v : rain) summable = summable && !(std::isfinite(v) && std::fabs(v) > 1e300);
    for (int row = 1; row <= 6 && summable; ++row) {
        // The eighth column, which holds the shapes.
        const double k = table[(row - 1) + 7 * 7];
        FUZZ_CHECK(k == kUnestimated || (std::isfinite(k) && std::isfinite(std::exp(std::fabs(k)))));
    }

    // Generation from that table, or from a fuzzed one.
    const int m = length(in);
    const bool uniform_in_range = in.ConsumeBool();
    // The generator takes two random numbers per generated step.
    const std::vector<double> U = fuzz::series(in, 2 * (m > 0 ? m : 0), 0.0, 1.0, !uniform_in_range);
    std::vector<double> params = table.values();
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) params = fuzz::series(in, 56, -1.0, 10.0);
    const double first = fuzz::number(in, -1.0, 50.0);
    const double gen_start = in.ConsumeBool() ? start : date_code(in);
    const Exact U_in(U), params_in(params), first_in({first}), gen_start_in({gen_start});
    Guarded out(m);
    c_GENEPLUIE(m, gen_start_in.data(), U_in.data(), params_in.data(), first_in.data(), out.data());
    FUZZ_CHECK(out.guards_intact() && U_in.unchanged_from(U) && params_in.unchanged_from(params) &&
               first_in.unchanged_from({first}) && gen_start_in.unchanged_from({gen_start}));
    if (m <= 0) return;
    FUZZ_CHECK(fuzz::same_bits(out[0], first));
    bool marked = false;
    // Stops before the 56th cell, row 7 of the last column: a marker there alone does not make the
    // series missing.
    for (int i = 0; i < 55; ++i) marked = marked || params[i] == kUnestimated;
    if (marked) {
        for (long i = 1; i < m; ++i) FUZZ_CHECK(fuzz::same_bits(out[i], kUnestimated));
        return;
    }
    for (long i = 1; i < m; ++i) FUZZ_CHECK(!fuzz::same_bits(out[i], fuzz::unwritten()));
    // A table estimated from rainfall, random numbers in [0, 1]: amounts.
    const bool same_table = fuzz::same_bits(params.data(), table.data(), 56);
    if (physical && uniform_in_range && same_table && ordinary_start && gen_start == start &&
        fuzz::all_within(rain, 1e3))
        for (long i = 1; i < m; ++i) FUZZ_CHECK(std::isfinite(out[i]) && out[i] >= 0.0);
}

void gap_filling(FuzzedDataProvider& in)
{
    const int n = length(in);
    const std::vector<double> x = fuzz::series(in, n, -2.0, 50.0);
    const double mode = fuzz::one_of(in, {1.0, 2.0, 0.0, 3.0, 1.5, -1.0, fuzz::kNaN});
    const Exact x_in(x), mode_in({mode});
    Guarded y(n);
    c_CORRIGE(n, x_in.data(), mode_in.data(), y.data());
    FUZZ_CHECK(y.guards_intact() && x_in.unchanged_from(x) && mode_in.unchanged_from({mode}));
    // What counts as a value: finite and not negative. Everything else is a gap.
    const auto value = [](double v) { return v >= 0.0 && std::isfinite(v); };
    if (mode != 1.0 && mode != 2.0) {
        FUZZ_CHECK(fuzz::same_bits(y.data(), x.data(), y.size()));
        return;
    }
    // Stays at -1 when the series holds no value, which makes every step after the first part of a
    // trailing gap.
    long last = -1; // last value of the series
    for (long i = 0; i < y.size(); ++i)
        if (value(x[i])) last = i;
    double before = 0.0; // the value a gap opens after (0 for a leading gap)
    for (long i = 0; i < y.size(); ++i) {
        if (value(x[i])) {
            FUZZ_CHECK(fuzz::same_bits(y[i], x[i]));
            before = x[i];
            continue;
        }
        if (mode == 1.0) {
            // The previous result is carried forward, so 5, gap, gap, 7 becomes 5, 5, 5, 7, and a
            // leading gap becomes zeros.
            FUZZ_CHECK(fuzz::same_bits(y[i], i == 0 ? 0.0 : y[i - 1]));
        } else if (i == 0) {
            // Tested before the trailing gap, so the first step becomes 0 even in a series without
            // any value.
            FUZZ_CHECK(fuzz::same_bits(y[i], 0.0));
        } else if (i > last) {
            FUZZ_CHECK(fuzz::same_bits(y[i], x[i])); // trailing gap, still missing
        } else {
            // Between the values around the gap.
            long next = i;
            while (!value(x[next])) ++next;
            // The search above ends because i does not exceed last. For 4, gap, gap, 10 both fills
            // have to lie between 4 and 10; a leading gap lies between 0 and the first value.
            FUZZ_CHECK(y[i] >= std::min(before, x[next]) && y[i] <= std::max(before, x[next]));
        }
    }
}

void row_statistics(FuzzedDataProvider& in)
{
    const int m = in.ConsumeIntegralInRange<int>(-1, 60);
    const int n = in.ConsumeIntegralInRange<int>(-1, 60);
    // Zero and minus zero are equal under ==, so either code marks both. A NaN code equals
    // nothing, and the rows it lands in are left out of the checks below.
    const double code = fuzz::one_of(in, {-999.0, 0.0, -0.0, -9.999, fuzz::kNaN});
    // Either dimension at 0 or below gives an empty matrix. With rows but no columns, each row has
    // nothing to average and has to report the code.
    const long cells = m > 0 && n > 0 ? static_cast<long>(m) * n : 0;
    std::vector<double> matrix = fuzz::series(in, static_cast<int>(cells), -100.0, 100.0);
    for (double& v : matrix)
        if (in.ConsumeIntegralInRange<int>(0, 4) == 0) v = code;
    const Exact code_in({code}), M(matrix);
    Guarded mean(m), rms(m);
    c_AVRG(m, n, code_in.data(), M.data(), mean.data(), rms.data());
    FUZZ_CHECK(mean.guards_intact() && rms.guards_intact() && code_in.unchanged_from({code}) &&
               M.unchanged_from(matrix));
    for (long i = 0; i < mean.size(); ++i) {
        bool none = true, nan = false, bounded = true;
        double lo = fuzz::kInf, hi = -fuzz::kInf;
        for (long j = 0; j < n; ++j) {
            // The matrix is stored column by column, so the cells of one row lie m apart.
            const double v = matrix[static_cast<size_t>(i + j * m)];
            nan = nan || std::isnan(v);
            if (v == code || std::isnan(v)) continue;
            none = false;
            // Squares neither overflow nor underflow.
            bounded = bounded && std::fabs(v) <= 1e150 && (v == 0.0 || std::fabs(v) >= 1e-150);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (none && !nan) FUZZ_CHECK(fuzz::same_bits(mean[i], code) && fuzz::same_bits(rms[i], code));
        if (!none && bounded && !nan) {
            // Within the row's extremes, up to the rounding of the sum.
            const double slack = 1e-12 * std::max(std::fabs(lo), std::fabs(hi));
            FUZZ_CHECK(mean[i] >= lo - slack && mean[i] <= hi + slack);
            // A root mean square is never below the size of the mean: 3 and -1 give about 2.24
            // against 1. The factor allows for rounding.
            FUZZ_CHECK(rms[i] >= 0.0 && rms[i] * (1.0 + 1e-12) >= std::fabs(mean[i]));
        }
    }
}

void forecasts(FuzzedDataProvider& in)
{
    const int n = length(in);
    const double leads = fuzz::one_of(in, {1.0, 2.0, 3.0, 5.0, 0.0, -1.0, 2.5, 12.0, fuzz::kNaN});
    // NaN and leads below 1 fall back to one lead, and 2.5 is cut to 2. The limit of 40 is tested
    // before the cast, since converting a double too large for an int is undefined.
    const int L = !(leads >= 1.0) ? 1 : leads > 40.0 ? -1 : static_cast<int>(leads);
    if (L < 0) return; // the table would be too large to check quickly
    const std::vector<double> coefficients = {fuzz::number(in, -1.0, 1.0), fuzz::number(in, -1.0, 1.0),
                                              fuzz::number(in, -1.0, 1.0)};
    std::vector<double> x = fuzz::series(in, n, -10.0, 100.0);
    const Exact c_in(coefficients), leads_in({leads}), x_in(x);
    const long rows = n > 0 ? n : 0;
    // One column for the series itself and one for each lead, n rows each.
    Guarded table(rows * (L + 1));
    c_AREG(n, c_in.data(), leads_in.data(), x_in.data(), table.data());
    FUZZ_CHECK(table.guards_intact() && c_in.unchanged_from(coefficients) && leads_in.unchanged_from({leads}) &&
               x_in.unchanged_from(x));
    if (n <= 0) return;
    auto O = [&](long t, long k) { return table[t + k * rows]; };
    if (n == 1) {
        // A series of one step is a case of its own: -9.99 in the first cell and zeros for the
        // leads.
        FUZZ_CHECK(O(0, 0) == -9.99);
        for (int k = 1; k <= L; ++k) FUZZ_CHECK(fuzz::same_bits(O(0, k), 0.0));
        return;
    }
    // The first two rows and the last are zero in every column. With n = 2 the second row is also
    // the last.
    for (int k = 0; k <= L; ++k)
        FUZZ_CHECK(fuzz::same_bits(O(0, k), 0.0) && fuzz::same_bits(O(1, k), 0.0) &&
                   fuzz::same_bits(O(rows - 1, k), 0.0));
    for (long t = 2; t <= rows - 2; ++t) FUZZ_CHECK(fuzz::same_bits(O(t, 0), x[static_cast<size_t>(t)]));

    // x[0], x[1] and x[n-1] are not read: other values there change nothing.
    for (long t : {0L, 1L, rows - 1}) x[static_cast<size_t>(t)] = fuzz::special(in);
    // A fresh buffer for the altered series. The check that the first run left its input alone has
    // to come earlier, while x still holds the original values.
    const Exact x_other(x);
    Guarded other(rows * (L + 1));
    c_AREG(n, c_in.data(), leads_in.data(), x_other.data(), other.data());
    FUZZ_CHECK(other.guards_intact());
    // Compared by bits because overflowing forecasts may be NaN, which would not equal itself.
    FUZZ_CHECK(fuzz::same_bits(other.data(), table.data(), table.size()));
}

} // namespace

// libFuzzer calls this once before the first input. Both paths return 0, so a failed redirect does
// not stop the run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The date conversion and the evapotranspiration print trace lines.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // The first number drawn picks the routine and the rest of the input feeds it. A new routine
    // needs a higher upper bound and its own case; renumbering the cases changes what saved inputs
    // exercise.
    switch (in.ConsumeIntegralInRange<int>(0, 11)) {
    case 0: calendar(in); break;
    case 1: convdate(in); break;
    case 2: etp(in); break;
    case 3: ordinates(in); break;
    case 4: harmonics(in); break;
    case 5: shapes(in); break;
    case 6: rain_generator(in); break;
    case 7: gap_filling(in); break;
    case 8: row_statistics(in); break;
    case 9: pe_oudin(in); break;
    case 10: snow(in); break;
    default: forecasts(in); break;
    }
    return 0;
}
