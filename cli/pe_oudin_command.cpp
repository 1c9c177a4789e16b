// orvalis pe-oudin: daily PE of Oudin et al. (2005) from a daily
// temperature series and the site's latitude, read and written row by row.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/run_options.h"
#include "io/dates.h"
#include "io/pe_source.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace orvalis::cli {

namespace {

// Filled by the option parser and read by run_command. An empty latitude text means that the
// option was not given.
struct PeOudinOptions {
    std::string input = "-";
    SiteOptions site;
    std::string output = "-";
    bool fill_gaps = false;
};

// Checks the latitude, then turns each row into one output row without holding the series.
void run_command(const PeOudinOptions& o)
{
    // The two sides are equal when both latitudes are absent or both are given, so one test
    // refuses both cases.
    if (o.site.lat.empty() == o.site.lat_deg.empty())
        throw Failure("give the latitude once: --lat RADIANS or --lat-deg DEGREES");
    const double latitude = site_latitude(o.site);
    const double probe = 10.0;
    double pe = 0.0;
    // A trial call with an arbitrary temperature, made before the input is opened, so that a bad
    // latitude is reported as an option error and not against a row. Only the parameter status
    // matters; the date code 0 is no real date, so other statuses are passed over.
    if (orvalis_pe_oudin(1, latitude, 0.0, &probe, &pe) == ORVALIS_E_PARAMS)
        throw Failure(std::string(o.site.lat.empty() ? "--lat-deg" : "--lat")
                      + ": a latitude from -90 to 90 degrees (-pi/2 to pi/2 radians) expected");
    // One row a day: each value from its own date and temperature.
    DatedReader rows(o.input, {"temperature"}, calendar_step(24.0, o.fill_gaps));
    OutputFile out(o.output);
    out.put("date,pe\n");
    while (rows.next()) {
        const double T = rows.value(0);
        const double code = date_code(instant_of(rows.date()));
        // The latitude has passed the trial call, so a failure here is put down to the row's date.
        if (orvalis_pe_oudin(1, latitude, code, &T, &pe) != ORVALIS_OK)
            throw Failure(rows.source() + ":" + std::to_string(rows.line()) + ": date " + std::string(rows.date())
                          + " before 1900");
        // The date goes out as it was read, keeping its written form for a later row-by-row match
        // with the rainfall.
        out.put(rows.date());
        out.put(',');
        out.put_number(pe);
        out.put('\n');
    }
    out.commit();
    // Comes after the commit, so gaps are reported only for an output that was completed.
    report_filled_gaps(rows.source(), rows.filled_steps(), rows.filled_gaps());
}

} // namespace

// Only registers the subcommand; the work starts when the parser calls the callback.
void add_pe_oudin_command(CLI::App& app)
{
    // Shared ownership is needed because the options are filled and used after this function has
    // returned.
    auto options = std::make_shared<PeOudinOptions>();
    CLI::App* sub = app.add_subcommand(
        "pe-oudin", "daily potential evapotranspiration of Oudin et al. (2005) from daily temperatures and a latitude");
    add_input_file(sub, "FILE", options->input, "input CSV 'date,temperature'; '-' or absent reads standard input");
    sub->add_option("--lat", options->site.lat, "latitude of the site in radians, north positive, south negative");
    sub->add_option("--lat-deg", options->site.lat_deg,
                    "latitude in degrees, north positive, south negative (converted with pi/180)");
    add_fill_gaps_option(sub, options->fill_gaps);
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    // By the formula given here, a temperature of -5 degrees or lower yields a PE of 0.
    sub->footer(
        "Input: CSV lines 'date,temperature', with an optional header line first (a\n"
        "first line not starting with a digit), one row a day: the date YYYY-MM-DD or a\n"
        "date code YYYYMMDDhhmm (only the date is read), the day's mean air temperature\n"
        "in degrees C. The dates follow one another day by day; a gap is refused, or\n"
        "with --fill-gaps filled with rows of missing temperatures, whose PE is nan.\n"
        "Each day's PE is Re / (lambda rho) x (T + 5) / 100 mm where T + 5 > 0, else 0:\n"
        "Re the extraterrestrial radiation of the day of the year at the latitude\n"
        "(MJ m-2 day-1, the radiation routine of 'orvalis etp'), lambda = 2.45 MJ/kg,\n"
        "rho = 1000 kg/m3 (Oudin et al. 2005, J. Hydrol. 303, 290-306). Southern\n"
        "latitudes (negative) are used as given.\n"
        "Output: CSV 'date,pe', one row per input row, the date as written, PE in mm\n"
        "per day in the shortest form that reads back exactly (which\n"
        "'orvalis gr4j --pe-from' reads).\n"
        "Errors: one line on standard error, exit status 2, nothing on standard output.\n"
        "Example: orvalis pe-oudin --lat-deg 46.2 temps.csv > pe.csv");
    // The captured copy of the pointer keeps alive the fields that the options above are bound to.
    sub->callback([options] { run_command(*options); });
}

} // namespace orvalis::cli
