#include "cli/run_options.h"

#include "cli/file_options.h"

#include <CLI/CLI.hpp>

namespace orvalis::cli {

const char* const kPeSourceHelp =
    "PE: by default the third column of the input. With --pe-from PEFILE the input\n"
    "is 'date,rainfall' and PE is the second column of PEFILE, a CSV 'date,pe' such\n"
    "as 'orvalis etp' writes, with the same instants row for row (YYYY-MM-DD equals\n"
    "YYYYMMDD0000); either file may be '-' for standard input, not both. With\n"
    "--lat (or --lat-deg) and --temps the input is 'date,rainfall' and PE is\n"
    "computed by ETP from the first row's date: up to a 24-hour --step, one value\n"
    "per row at first date + i x step, whatever the later dates say (see 'orvalis\n"
    "etp --help'); for longer steps (GR2M's months), the total of ETP's daily\n"
    "values over each row's days, from its date to the next row's date (the last\n"
    "row spans --step, or its calendar month when dated YYYY-MM-01 with a step of\n"
    "28 to 31 days), so monthly rows dated YYYY-MM-01 get monthly totals.\n"
    "--trace sends ETP's trace lines to standard error; without it they are\n"
    "discarded.\n";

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
    add_site_options(sub, options.site, false);
    sub->add_flag("--trace", options.trace, "send the trace lines of ETP to standard error");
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
