/*
 * Builds the command-line options that subcommands reading series have in common, and the check
 * for whole-number arguments. Each add function binds option names to fields of a structure the
 * caller owns, so that structure must outlive the parse that fills it. Nothing is read or computed
 * here: the rules between options, such as one latitude form replacing the other, appear only as
 * help text.
 */
#include "cli/run_options.h"

#include "cli/file_options.h"

#include "io/text_io.h"

#include <CLI/CLI.hpp>

#include <charconv>

namespace orvalis::cli {

CLI::Validator whole_number(unsigned long long low, unsigned long long high)
{
    // The bounds are captured by value because the validator is kept and run at parse time, after
    // this function has returned.
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            unsigned long long value = 0;
            const char* end = text.data() + text.size();
            const auto read = std::from_chars(text.data(), end, value);
            // An empty string tells the parser the text is accepted. Requiring the read to stop at
            // the end refuses trailing characters: with bounds 1 to 10, "7" passes, "7x" stops
            // early and "11" is out of range. A sign, a leading space, empty text or a number too
            // large for the type fails too.
            if (read.ec == std::errc() && read.ptr == end && value >= low && value <= high)
                return "";
            return "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", got "
                   + quote_field(text);
        },
        "", "whole number");
}

void add_site_options(CLI::App* sub, SiteOptions& site, bool required_help)
{
    const std::string need = required_help ? " (this or --lat-deg is required)" : "";
    sub->add_option("--lat", site.lat, "latitude of the site in radians, north positive, south negative" + need);
    sub->add_option("--lat-deg", site.lat_deg,
                    "latitude in degrees, north positive, south negative (converted with pi/180)");
    sub->add_option("--temps", site.temps,
                    "T1,...,T12: monthly mean air temperatures of the site, January first, in degrees C");
}

void add_fill_gaps_option(CLI::App* sub, bool& fill_gaps)
{
    sub->add_flag("--fill-gaps", fill_gaps,
                  "fill each stamp missing between two rows with a row of missing values instead of refusing the gap");
}

void add_pe_options(CLI::App* sub, PeOptions& options)
{
    add_input_file(sub, "--pe-from", options.pe_from,
                    "PEFILE: read PE from this CSV 'date,pe' (e.g. the output of 'orvalis etp'); "
                    "the input is then 'date,rainfall'");
    // This already registers the latitude and temperature options, so calling add_site_options
    // again on the same subcommand would make the parser throw on the repeated names.
    add_site_options(sub, options.site, false);
    sub->add_flag("--trace", options.trace, "send the trace lines of ETP to standard error");
}

// Registers the flag alone; the latitude options it relies on come from add_pe_options, which
// fills the same structure.
void add_pe_oudin_option(CLI::App* sub, PeOptions& options)
{
    sub->add_flag("--pe-oudin", options.oudin,
                  "daily PE of Oudin et al. (2005) from the temperature column and --lat or --lat-deg; the "
                  "input then has no PE column");
}

void add_snow_options(CLI::App* sub, SnowOptions& options, bool required)
{
    // The argument changes only the help wording; the four options are registered alike either
    // way.
    const std::string which = required ? "" : " (models fed by the snow routine: gr4j+snow, gr5j+snow, gr6j+snow)";
    sub->add_option("--layers", options.layers,
                    "Z1,...,ZN: mean elevations of the equal-area snow layers, m, -1000 to 9000, at most 100" + which);
    sub->add_option("--reference-elevation", options.reference,
                    "Z: the elevation of the series' precipitation and temperature, m" + which);
    // With the default gradient, a layer at 4500 m and a reference at 3800 m differ by 200 m after
    // the cap, giving a factor exp(0.08), about 1.083.
    sub->add_option("--precipitation-gradient", options.gradient,
                    "BETA: the precipitation gradient, per metre: a layer takes P exp(BETA (Z - Zref)), both "
                    "elevations capped at 4000 m (default 0.0004); give the same to a run continued from its state" +
                        which);
    sub->add_option("--lapse-rate", options.lapse,
                    "L: the temperature lapse rate, degrees C per metre: a layer takes T + L (Z - Zref) (default "
                    "-0.0065)" + which);
}

void add_state_options(CLI::App* sub, StateOptions& options)
{
    add_input_file(sub, "--state-in", options.state_in,
                    "STATEFILE: start from the run state in this JSON file (written by --state-out) instead of "
                    "--fill");
    add_output_file(sub, "--state-out", options.state_out,
                    "STATEFILE: write the run state at the end of the last row to this JSON file", false);
}

} // namespace orvalis::cli
