#include "io/pe_source.h"

#include "catalog/catalog.h"
#include "io/error.h"
#include "io/function_lookup.h"
#include "orvalis.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace orvalis::io {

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
    return deg * (3.14159265358979323846 / 180.0);
}

std::vector<double> site_temperatures(const SiteOptions& site)
{
    if (site.temps.empty())
        throw Error("--temps is required with --lat or --lat-deg");
    return parse_number_list(site.temps, 12, "--temps", "T1,...,T12");
}

void check_etp_arguments(double step_hours, const Instant& start)
{
    if (!std::isfinite(step_hours) || step_hours <= 0.0)
        throw Error("--step: the time step must be a positive number of hours, got " + format_number(step_hours));
    if (start.year < 1900)
        throw Error("start " + code_text(start) + ": the evapotranspiration calendar starts on 1900-01-01");
}

void check_etp_step_accepted(double first_value, double step_hours)
{
    // PE is never negative.
    if (first_value == -9.999)
        throw Error("--step " + format_number(step_hours)
                      + ": a time step below 24 hours must divide the day into whole steps of a minute or more");
}

std::vector<double> run_etp(std::size_t count, double step_hours, double latitude,
                            const std::vector<double>& temperatures, const Instant& start, TraceSink sink)
{
    check_etp_arguments(step_hours, start);
    const FunctionSpec& f = required_function("ETP");
    CallResult call = call_function(
        f,
        {scalar(static_cast<double>(count)), scalar(step_hours), scalar(latitude),
         Matrix{temperatures, 12, 1}, scalar(date_code(start))},
        sink);
    std::vector<double>& pe = call.results[0].values;
    if (!pe.empty())
        check_etp_step_accepted(pe[0], step_hours);
    return std::move(pe);
}

Instant EtpRuns::start_of(std::size_t first) const
{
    const std::int64_t pos = start_units + static_cast<std::int64_t>(first) * step_units;
    return instant_at(start_day_minutes + pos / units_per_day * 1440 + pos % units_per_day * 1440 / units_per_day);
}

bool EtpRuns::cross_uncounted_day(std::size_t count) const
{
    const std::int64_t last_pos = start_units + static_cast<std::int64_t>(count == 0 ? 0 : count - 1) * step_units;
    const double last_day = first_day + static_cast<double>(last_pos / units_per_day);
    for (double uncounted : {60.0, 73110.0})
        if (first_day <= uncounted && uncounted <= last_day)
            return true;
    return false;
}

EtpRuns etp_runs(double step, const Instant& start)
{
    constexpr std::size_t kValuesPerRun = 65536;
    EtpRuns b;
    const std::int64_t minute = start.hour * 60 + start.minute;
    if (step < 24.0) {
        const double per_day = 24.0 / step;
        if (per_day != std::floor(per_day) || per_day > 1440.0)
            return b; // refused by ETP
        const std::int64_t n = static_cast<std::int64_t>(per_day);
        b.units_per_day = 1440 * n;
        b.step_units = 1440;
        b.start_units = minute * n;
    } else {
        const double step_minutes = step * 60.0;
        if (!(step_minutes == std::floor(step_minutes)) || step_minutes > 4e9)
            return b; // stamps in doubles
        b.units_per_day = 1440;
        b.step_units = static_cast<std::int64_t>(step_minutes);
        b.start_units = minute;
    }
    b.start_day_minutes = minutes_of(start) - minute;

    // ETP's day number of the start.
    double day = 0.0;
    {
        const TraceRedirect off(TraceSink::discard);
        const int mode = 0;
        const double code = date_code(start);
        c_CONVDATE(1, &mode, &code, &day);
    }
    b.first_day = std::floor(day);

    const std::int64_t p = b.units_per_day / std::gcd(b.step_units, b.units_per_day);
    for (std::int64_t i = 0; i < p; ++i)
        if ((b.start_units + i * b.step_units) % b.units_per_day == 0) {
            b.lead = static_cast<std::size_t>(i);
            break;
        }
    b.block = static_cast<std::size_t>(p) * std::max<std::size_t>(1, kValuesPerRun / static_cast<std::size_t>(p));
    b.cut = true;
    return b;
}

PeRuns::PeRuns(double step_hours, double latitude, const std::vector<double>& temperatures, const Instant& start)
    : step_(step_hours), latitude_(latitude), temperatures_(temperatures), start_(start),
      runs_(etp_runs(step_hours, start))
{
    check_etp_arguments(step_hours, start);
}

std::vector<double> PeRuns::run(std::size_t first, std::size_t n) const
{
    if (n > static_cast<std::size_t>(INT_MAX))
        throw Error("ETP: a run of 2^31 values or more");
    std::vector<double> pe(n);
    const double code = date_code(first == 0 ? start_ : runs_.start_of(first));
    const TraceRedirect off(TraceSink::discard);
    c_ETP(static_cast<int>(n), &step_, &latitude_, temperatures_.data(), &code, pe.data());
    if (first == 0 && n > 0)
        check_etp_step_accepted(pe[0], step_);
    return pe;
}

std::size_t PeRuns::next(std::size_t first, std::size_t n, double* E)
{
    if (!runs_.cut)
        return 0; // the step puts the stamps on no grid: one run
    std::size_t written = 0;
    while (written < n) {
        const std::size_t end = run_first_ + values_.size();
        if (first >= end) {
            // The next run, from the end of this one.
            const std::size_t length = runs_.length_from(end);
            if (runs_.cross_uncounted_day(end + length))
                break;
            values_ = run(end, length);
            run_first_ = end;
            continue;
        }
        const std::size_t take = std::min(n - written, end - first);
        std::copy_n(values_.data() + (first - run_first_), take, E + written);
        written += take;
        first += take;
    }
    return written;
}

std::vector<double> PeRuns::rest(std::size_t first, std::size_t count)
{
    // first ends the last run computed: a run from there to the end of the
    // series continues the whole run.
    values_.clear();
    run_first_ = count;
    return run(first, count - first);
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
    std::vector<std::int64_t> first_day(series.dates.size() + 1);
    for (std::size_t i = 0; i < series.dates.size(); ++i) {
        first_day[i] = minutes_of(instant_of(series.dates[i])) / kMinutesPerDay;
        if (i > 0 && first_day[i] <= first_day[i - 1])
            throw Error(series.source + ":" + std::to_string(series.lines[i]) + ": date " + series.dates[i]
                          + " is not after the date before it; PE totals need increasing dates");
    }
    // The last row ends one step later; a monthly row dated on the first of
    // a month ends with its calendar month.
    const Instant last = instant_of(series.dates.back());
    if (last.day == 1 && is_monthly_step(step_hours)) {
        const Instant next = last.month == 12 ? Instant{last.year + 1, 1, 1, 0, 0} : Instant{last.year, last.month + 1, 1, 0, 0};
        first_day.back() = minutes_of(next) / kMinutesPerDay;
    } else {
        first_day.back() = first_day[series.dates.size() - 1] + std::llround(step_hours / 24.0);
    }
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
        const double latitude = site_latitude(options.site);
        const std::vector<double> temperatures = site_temperatures(options.site);
        DatedSeries series = parse_dated_series(read(), {"rainfall"}, calendar);
        const Instant start = instant_of(series.dates.front());
        const TraceSink sink = options.trace ? TraceSink::standard_error : TraceSink::discard;
        if (step_hours > 24.0) {
            series.columns.push_back(pe_totals_by_row(series, step_hours, latitude, temperatures, sink));
            return series;
        }
        series.columns.push_back(run_etp(series.dates.size(), step_hours, latitude, temperatures, start, sink));
        return series;
    }

    const InputText input = read();
    const InputText pe_input = read_input(options.pe_from);
    DatedSeries series = parse_dated_series(input, {"rainfall"}, calendar);
    const DatedSeries pe = parse_dated_series(pe_input, {"pe"}, calendar);
    const std::size_t n = std::min(series.dates.size(), pe.dates.size());
    for (std::size_t i = 0; i < n; ++i)
        if (minutes_of(instant_of(series.dates[i])) != minutes_of(instant_of(pe.dates[i])))
            throw Error(pe.source + ":" + std::to_string(pe.lines[i]) + ": date " + pe.dates[i]
                          + " differs from the rainfall date " + series.dates[i] + " of " + series.source + ":"
                          + std::to_string(series.lines[i]));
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

DatedSeries read_rainfall_and_pe(const InputText& input, const PeOptions& options, double step_hours,
                                 bool fill_gaps)
{
    return rainfall_and_pe(input.source == "<stdin>", [&] { return input; }, options, step_hours, fill_gaps);
}

} // namespace orvalis::io
