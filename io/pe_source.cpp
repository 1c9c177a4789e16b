/*
 * Supplies a rainfall series with PE from the input's own column, a second file, ETP at a site, or
 * a temperature column. The two public readers meet in one template, which settles the options,
 * reads and parses, then appends PE after rainfall, so column 0 is rainfall and column 1 is PE.
 * ETP is reached in two ways: a whole series in one call, or block after block with a state
 * carried between calls. The temperature route stands apart: its caller checks the latitude first,
 * then passes the temperatures it already holds. Refusals are thrown as Error.
 */
#include "io/pe_source.h"

#include "catalog/catalog.h"
#include "io/error.h"
#include "io/function_lookup.h"
#include "orvalis.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace orvalis::io {

// One option is enough to choose the site route, so an incomplete site is refused later by
// site_latitude or site_temperatures instead of being ignored.
bool site_given(const SiteOptions& site)
{
    return !site.lat.empty() || !site.lat_deg.empty() || !site.temps.empty();
}

double site_latitude(const SiteOptions& site)
{
    if (!site.lat.empty() && !site.lat_deg.empty())
        throw Error("--lat and --lat-deg: give the latitude once");
    if (site.lat.empty() && site.lat_deg.empty())
        throw Error("--lat or --lat-deg is required with --temps");
    if (!site.lat.empty()) {
        const double lat = parse_number_list(site.lat, 1, "--lat", "a latitude in radians")[0];
        if (std::fabs(lat) > 1.5707963267948966)
            throw Error("--lat: a latitude lies between -pi/2 and pi/2 radians, got " + format_number(lat));
        return lat;
    }
    const double deg = parse_number_list(site.lat_deg, 1, "--lat-deg", "a latitude in degrees")[0];
    if (std::fabs(deg) > 90.0)
        throw Error("--lat-deg: a latitude lies between -90 and 90 degrees, got " + format_number(deg));
    // The result is in radians whichever option was given: 45 degrees becomes about 0.7854.
    return deg * (3.14159265358979323846 / 180.0);
}

double oudin_latitude(const PeOptions& options)
{
    if (!options.pe_from.empty() || !options.site.temps.empty())
        throw Error("--pe-oudin: PE comes from the temperature column; give neither --pe-from nor --temps");
    // Tested here although site_latitude has a similar test, because that one would blame --temps,
    // which this route refuses.
    if (options.site.lat.empty() && options.site.lat_deg.empty())
        throw Error("--pe-oudin: --lat or --lat-deg is required");
    SiteOptions site = options.site;
    site.temps = "0";
    return site_latitude(site);
}

// Only the first stamp is passed on, so T must hold one value for each consecutive day; element i
// is the day i days after the first.
std::vector<double> oudin_pe(const std::vector<double>& T, std::int64_t first_minutes, double latitude,
                             double step_hours)
{
    if (step_hours != 24.0)
        throw Error("--pe-oudin: PE of Oudin et al. is daily: it needs a --step of 24 hours");
    std::vector<double> pe(T.size());
    if (T.empty())
        return pe;
    // The routine counts in int, so a longer series must be refused before the cast below.
    if (T.size() > static_cast<std::size_t>(INT_MAX))
        throw Error("--pe-oudin: a series of 2^31 days or more");
    const Instant start = instant_at(first_minutes);
    // The date as YYYYMMDDhhmm held in a double, with the time of day left at zero: 2001-03-05
    // gives 200103050000. Twelve digits fit a double exactly.
    const double code = start.year * 100000000.0 + start.month * 1000000.0 + start.day * 10000.0;
    const int status = orvalis_pe_oudin(static_cast<int>(T.size()), latitude, code, T.data(), pe.data());
    if (status != ORVALIS_OK)
        throw Error(std::string("--pe-oudin: ") + orvalis_status_message(status)
                    + " (the days run from 1900 to 9999)");
    return pe;
}

std::vector<double> site_temperatures(const SiteOptions& site)
{
    if (site.temps.empty())
        throw Error("--temps is required with --lat or --lat-deg");
    return parse_number_list(site.temps, 12, "--temps", "T1,...,T12");
}

namespace {

// The refusal of a step ETP does not accept.
std::string step_refused(double step_hours)
{
    // Shared by run_etp and PeRuns::next, so a refused step reads the same whether the series is
    // run whole or in blocks.
    return "--step " + format_number(step_hours)
           + ": a time step below 24 hours must divide the day into whole steps of a minute or more";
}

// A step ETP refused, which it marks in its first value.
void check_etp_step_accepted(double first_value, double step_hours)
{
    // PE is never negative.
    if (first_value == -9.999)
        throw Error(step_refused(step_hours));
}

} // namespace

void check_etp_arguments(double step_hours, const Instant& start)
{
    // The finite test is needed as well as the sign test: NaN <= 0 is false and would slip
    // through.
    if (!std::isfinite(step_hours) || step_hours <= 0.0)
        throw Error("--step: the time step must be a positive number of hours, got " + format_number(step_hours));
    if (start.year < 1900)
        throw Error("start " + code_text(start) + ": the evapotranspiration calendar starts on 1900-01-01");
}

// Gives count values at successive steps from start, with temperatures holding exactly the 12
// values its matrix shape declares.
std::vector<double> run_etp(std::size_t count, double step_hours, double latitude,
                            const std::vector<double>& temperatures, const Instant& start, TraceSink sink)
{
    check_etp_arguments(step_hours, start);
    const FunctionDescription& f = required_function("ETP");
    CallResult call = call_function(
        f,
        {scalar(static_cast<double>(count)), scalar(step_hours), scalar(latitude),
         Matrix{temperatures, 12, 1}, scalar(date_code(start))},
        sink);
    std::vector<double>& pe = call.results[0].values;
    // A count of zero can leave no first value to look at, hence the guard.
    if (!pe.empty())
        check_etp_step_accepted(pe[0], step_hours);
    // pe is a reference into call, so without the move the return would copy the whole series.
    return std::move(pe);
}

PeRuns::PeRuns(double step_hours, double latitude, const std::vector<double>& temperatures, const Instant& start)
    : step_(step_hours), latitude_(latitude), temperatures_(temperatures), start_code_(date_code(start))
{
    check_etp_arguments(step_hours, start);
}

// Writes the next n values to E, which must have room for them, going on from where the call
// before stopped by way of state_. Blocks must therefore be asked for in series order.
void PeRuns::next(std::size_t n, double* E)
{
    if (n == 0)
        return;
    // The bound is on the values given so far plus this block, not on the block alone. With blocks
    // of 16384, 131071 of them pass (2147467264 values) and the next is refused.
    if (state_[0] + static_cast<double>(n) > static_cast<double>(INT_MAX))
        throw Error("ETP: a run of 2^31 values or more");
    const int status =
        orvalis_etp_run(static_cast<int>(n), step_, latitude_, temperatures_.data(), start_code_, state_, E);
    if (status == ORVALIS_E_STEP)
        throw Error(step_refused(step_));
    if (status != ORVALIS_OK)
        throw Error(std::string("ETP: ") + orvalis_status_message(status));
}

namespace {

bool is_stdin(const std::string& file) { return file.empty() || file == "-"; }

constexpr std::int64_t kMinutesPerDay = 1440;

// PE of steps longer than a day: the total of ETP's daily values over the
// days of each row, from the row's day up to the next row's day (calendar
// months for monthly rows); the last row spans the time step, or its
// calendar month when it is dated on the first of a month and the step is a
// month long (28 to 31 days).
std::vector<double> pe_totals_by_row(const DatedSeries& series, double step_hours, double latitude,
                                     const std::vector<double>& temperatures, TraceSink sink)
{
    // One entry more than there are rows: the last closes the final row, so row i covers
    // first_day[i] up to but not including first_day[i + 1]. The series must have at least one
    // row.
    std::vector<std::int64_t> first_day(series.dates.size() + 1);
    for (std::size_t i = 0; i < series.dates.size(); ++i) {
        // The division drops the time of day, so two stamps within one day count as equal and are
        // refused below; such a row would span no days.
        first_day[i] = minutes_of(instant_of(series.dates[i])) / kMinutesPerDay;
        if (i > 0 && first_day[i] <= first_day[i - 1])
            throw Error(series.source + ":" + std::to_string(series.lines[i]) + ": date " + series.dates[i]
                          + " is not after the date before it; PE totals need increasing dates");
    }
    // The last row ends one step later; a monthly row dated on the first of
    // a month ends with its calendar month.
    const Instant last = instant_of(series.dates.back());
    if (last.day == 1 && is_monthly_step(step_hours)) {
        // December rolls over into January of the next year. A row dated 2004-02-01 ends on
        // 2004-03-01 and gets 29 days, whatever the step says.
        const Instant next = last.month == 12 ? Instant{last.year + 1, 1, 1, 0, 0} : Instant{last.year, last.month + 1, 1, 0, 0};
        first_day.back() = minutes_of(next) / kMinutesPerDay;
    } else {
        first_day.back() = first_day[series.dates.size() - 1] + std::llround(step_hours / 24.0);
    }
    // Monthly rows from 2001-01-01 to 2001-03-01 need 31 + 28 + 31 = 90 daily values; the February
    // row then sums daily[31] to daily[58].
    const std::size_t days = static_cast<std::size_t>(first_day.back() - first_day.front());
    const Instant start = instant_at(first_day.front() * kMinutesPerDay);
    const std::vector<double> daily = run_etp(days, 24.0, latitude, temperatures, start, sink);
    std::vector<double> totals(series.dates.size(), 0.0);
    for (std::size_t i = 0; i < totals.size(); ++i)
        for (std::int64_t d = first_day[i]; d < first_day[i + 1]; ++d)
            totals[i] += daily[static_cast<std::size_t>(d - first_day.front())];
    return totals;
}

} // namespace

namespace {

// PE as the options say for an input read by read(): its rainfall and PE
// columns, or its rainfall column completed with PE from a file or from ETP.
template <class ReadInput>
DatedSeries rainfall_and_pe(bool input_is_stdin, ReadInput read, const PeOptions& options, double step_hours,
                            bool fill_gaps)
{
    // read is a callable, not a text, so that conflicting options are refused before any input is
    // consumed.
    const CalendarStep calendar = calendar_step(step_hours, fill_gaps);
    const bool from_file = !options.pe_from.empty();
    const bool from_site = site_given(options.site);
    if (from_file && from_site)
        throw Error("--pe-from and --lat/--lat-deg/--temps: give PE one way");
    if (from_file && input_is_stdin && is_stdin(options.pe_from))
        throw Error("--pe-from: the input and the PE file cannot both be standard input");

    if (!from_file && !from_site)
        return parse_dated_series(read(), {"rainfall", "PE"}, calendar);

    if (from_site) {
        // The site options are parsed before read(), so a bad latitude is reported without waiting
        // for the input.
        const double latitude = site_latitude(options.site);
        const std::vector<double> temperatures = site_temperatures(options.site);
        DatedSeries series = parse_dated_series(read(), {"rainfall"}, calendar);
        const Instant start = instant_of(series.dates.front());
        const TraceSink sink = options.trace ? TraceSink::standard_error : TraceSink::discard;
        // Only steps above 24 hours are summed from daily values; a step of exactly 24 goes
        // straight to ETP.
        if (step_hours > 24.0) {
            series.columns.push_back(pe_totals_by_row(series, step_hours, latitude, temperatures, sink));
            return series;
        }
        series.columns.push_back(run_etp(series.dates.size(), step_hours, latitude, temperatures, start, sink));
        return series;
    }

    // Both texts are read before either is parsed, so a PE file that cannot be read is reported
    // ahead of a bad rainfall row.
    const InputText input = read();
    const InputText pe_input = read_input(options.pe_from);
    DatedSeries series = parse_dated_series(input, {"rainfall"}, calendar);
    const DatedSeries pe = parse_dated_series(pe_input, {"pe"}, calendar);
    const std::size_t n = std::min(series.dates.size(), pe.dates.size());
    // Instants are compared, not their text, so the two files may write the same stamp in
    // different forms.
    for (std::size_t i = 0; i < n; ++i)
        if (minutes_of(instant_of(series.dates[i])) != minutes_of(instant_of(pe.dates[i])))
            throw Error(pe.source + ":" + std::to_string(pe.lines[i]) + ": date " + pe.dates[i]
                          + " differs from the rainfall date " + series.dates[i] + " of " + series.source + ":"
                          + std::to_string(series.lines[i]));
    // Tested after the dates, so a row missing in the middle is reported at the first line that
    // differs; this message is left for one series being the beginning of the other.
    if (series.dates.size() != pe.dates.size())
        throw Error(pe.source + ": " + std::to_string(pe.dates.size()) + " PE rows for "
                      + std::to_string(series.dates.size()) + " rainfall rows of " + series.source);
    series.columns.push_back(pe.columns[0]);
    return series;
}

} // namespace

DatedSeries read_rainfall_and_pe(const std::string& input_file, const PeOptions& options, double step_hours,
                                 bool fill_gaps)
{
    return rainfall_and_pe(is_stdin(input_file), [&] { return read_input(input_file); }, options, step_hours,
                           fill_gaps);
}

// For a text already in memory: the source name, not a file name, tells whether standard input has
// been used up.
DatedSeries read_rainfall_and_pe(const InputText& input, const PeOptions& options, double step_hours,
                                 bool fill_gaps)
{
    return rainfall_and_pe(input.source == "<stdin>", [&] { return input; }, options, step_hours, fill_gaps);
}

} // namespace orvalis::io
