/*
 * Settles where the PE of a rainfall series comes from: a further column of the input, a second
 * CSV matched row for row, or ETP run for a site's latitude and monthly temperatures. The option
 * functions bind text and flags to the option structures; conflicts and ranges are checked when
 * the series is read, and each refusal is thrown as a Failure. read_rainfall_and_pe picks the
 * source; for a site it passes the results of site_latitude and site_temperatures to run_etp.
 * Whichever source is used, PE ends up as the column after rainfall, so callers need not know
 * which it was.
 */
#include "cli/pe_source.h"

#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"

#include <CLI/CLI.hpp>

#include <cmath>

namespace orvalis::cli {

const char* const kPeSourceHelp =
    "PE: by default the third column of the input. With --pe-from PEFILE the input\n"
    "is 'date,rainfall' and PE is the second column of PEFILE, a CSV 'date,pe' such\n"
    "as 'orvalis etp' writes, with the same instants row for row (YYYY-MM-DD equals\n"
    "YYYYMMDD0000); either file may be '-' for standard input, not both. With\n"
    "--lat (or --lat-deg) and --temps the input is 'date,rainfall' and PE is\n"
    "computed by ETP from the first row's date at the model's --step, one value per\n"
    "row at first date + i x step, whatever the later dates say (see 'orvalis etp\n"
    "--help'). From a 24-hour step on, ETP gives the daily value of each stamp's\n"
    "day, not a total over the step. --trace sends ETP's trace lines to standard\n"
    "error; without it they are discarded.\n";

// required_help only changes the help text of --lat. Nothing is marked required for the parser:
// site_latitude and site_temperatures refuse what is absent.
void add_site_options(CLI::App* sub, SiteOptions& site, bool required_help)
{
    const std::string need = required_help ? " (this or --lat-deg is required)" : "";
    sub->add_option("--lat", site.lat, "latitude of the site in radians, north positive, south negative" + need);
    sub->add_option("--lat-deg", site.lat_deg,
                    "latitude in degrees, north positive, south negative (converted with pi/180)");
    sub->add_option("--temps", site.temps,
                    "T1,...,T12: monthly mean air temperatures of the site, January first, in degrees C");
}

// One of the three options is enough, so an incomplete site reaches the functions below and is
// refused there by name instead of being ignored.
bool site_given(const SiteOptions& site)
{
    return !site.lat.empty() || !site.lat_deg.empty() || !site.temps.empty();
}

// The options are kept as text so that an empty string means not given, while 0, the equator,
// stays a usable latitude.
double site_latitude(const SiteOptions& site)
{
    if (!site.lat.empty() && !site.lat_deg.empty())
        throw Failure("--lat and --lat-deg: give the latitude once");
    if (site.lat.empty() && site.lat_deg.empty())
        throw Failure("--lat or --lat-deg is required with --temps");
    if (!site.lat.empty()) {
        const double lat = parse_number_list(site.lat, 1, "--lat", "a latitude in radians")[0];
        if (std::fabs(lat) > 1.5707963267948966)
            throw Failure("--lat: a latitude lies between -pi/2 and pi/2 radians, got " + format_number(lat));
        return lat;
    }
    const double deg = parse_number_list(site.lat_deg, 1, "--lat-deg", "a latitude in degrees")[0];
    if (std::fabs(deg) > 90.0)
        throw Failure("--lat-deg: a latitude lies between -90 and 90 degrees, got " + format_number(deg));
    // For example 45 degrees gives about 0.7854 radians, the unit run_etp passes on.
    return deg * (3.14159265358979323846 / 180.0);
}

std::vector<double> site_temperatures(const SiteOptions& site)
{
    if (site.temps.empty())
        throw Failure("--temps is required with --lat or --lat-deg");
    return parse_number_list(site.temps, 12, "--temps", "T1,...,T12");
}

std::vector<double> run_etp(std::size_t count, double step_hours, double latitude,
                            const std::vector<double>& temperatures, const Instant& start, TraceSink sink)
{
    // isfinite comes first because a NaN would pass the comparison with 0.
    if (!std::isfinite(step_hours) || step_hours <= 0.0)
        throw Failure("--step: the time step must be a positive number of hours, got " + format_number(step_hours));
    if (start.year < 1900)
        throw Failure("start " + code_text(start) + ": the evapotranspiration calendar starts on 1900-01-01");
    const FunctionSpec& f = required_function("ETP");
    CallResult call = call_function(
        f,
        {scalar(static_cast<double>(count)), scalar(step_hours), scalar(latitude),
         Matrix{temperatures, 12, 1}, scalar(date_code(start))},
        sink);
    std::vector<double>& pe = call.results[0].values;
    // ETP marks a refused step in its first value only; PE is never negative.
    if (!pe.empty() && pe[0] == -9.999)
        throw Failure("--step " + format_number(step_hours)
                      + ": a time step below 24 hours must divide the day into whole steps of a minute or more");
    // pe is a reference into call, so a plain return would copy the vector; the move hands its
    // memory to the caller.
    return std::move(pe);
}

void add_pe_options(CLI::App* sub, PeOptions& options)
{
    sub->add_option("--pe-from", options.pe_from,
                    "PEFILE: read PE from this CSV 'date,pe' (e.g. the output of 'orvalis etp'); "
                    "the input is then 'date,rainfall'");
    add_site_options(sub, options.site, false);
    sub->add_flag("--trace", options.trace, "send the trace lines of ETP to standard error");
}

namespace {

// An empty name counts as standard input here, whereas an empty pe_from means that the option was
// not given; the caller tests that first.
bool is_stdin(const std::string& file) { return file.empty() || file == "-"; }

} // namespace

DatedSeries read_rainfall_and_pe(const std::string& input_file, const PeOptions& options, double step_hours)
{
    const bool from_file = !options.pe_from.empty();
    const bool from_site = site_given(options.site);
    if (from_file && from_site)
        throw Failure("--pe-from and --lat/--lat-deg/--temps: give PE one way");
    if (from_file && is_stdin(input_file) && is_stdin(options.pe_from))
        throw Failure("--pe-from: the input and the PE file cannot both be standard input");

    if (!from_file && !from_site)
        return parse_dated_series(read_input(input_file), {"rainfall", "PE"});

    if (from_site) {
        // The site options are checked before the input is read, so a bad latitude fails without
        // consuming standard input.
        const double latitude = site_latitude(options.site);
        const std::vector<double> temperatures = site_temperatures(options.site);
        DatedSeries series = parse_dated_series(read_input(input_file), {"rainfall"});
        const Instant start = instant_of(series.dates.front());
        series.columns.push_back(run_etp(series.dates.size(), step_hours, latitude, temperatures, start,
                                         options.trace ? TraceSink::standard_error : TraceSink::discard));
        return series;
    }

    const InputText input = read_input(input_file);
    const InputText pe_input = read_input(options.pe_from);
    DatedSeries series = parse_dated_series(input, {"rainfall"});
    const DatedSeries pe = parse_dated_series(pe_input, {"pe"});
    // Dates are compared over the rows both files have before the counts are. If the PE file lacks
    // its third day, the message names that row and both dates, not just two different totals.
    const std::size_t n = std::min(series.dates.size(), pe.dates.size());
    for (std::size_t i = 0; i < n; ++i)
        if (minutes_of(instant_of(series.dates[i])) != minutes_of(instant_of(pe.dates[i])))
            throw Failure(pe.source + ":" + std::to_string(pe.lines[i]) + ": date " + pe.dates[i]
                          + " differs from the rainfall date " + series.dates[i] + " of " + series.source + ":"
                          + std::to_string(series.lines[i]));
    // Reached with all shared rows matching, so the only difference left is extra rows at the end
    // of one file.
    if (series.dates.size() != pe.dates.size())
        throw Failure(pe.source + ": " + std::to_string(pe.dates.size()) + " PE rows for "
                      + std::to_string(series.dates.size()) + " rainfall rows of " + series.source);
    series.columns.push_back(pe.columns[0]);
    return series;
}

} // namespace orvalis::cli
