// orvalis gr2m: GR2M rainfall-runoff simulation of a CSV series, meant for
// monthly steps.
#include "cli/commands.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "cli/model_run.h"
#include "cli/run_options.h"
#include "io/model_stream.h"
#include "io/pe_source.h"
#include "io/state_file.h"
#include "io/state_run.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace orvalis::cli {

namespace {

// The step length acts through three bands only: 6 h gives the factor 4, 24 h gives 2.25 and 720 h
// gives 1, so months of 28 and 31 days run alike. For missing values, five negative ones count as
// 0 and the sixth makes its step run dry and restarts the count.
const char* const kGr2mHelp =
    "Input: CSV lines 'date,rainfall,PE', with an optional header line first (a\n"
    "first line not starting with a digit). The date is YYYY-MM-DD or a date\n"
    "code YYYYMMDDhhmm; it is copied to the output as written. Rainfall and PE\n"
    "are depths per time step (e.g. mm per month), in one unit; every result is\n"
    "in that unit too. A negative value is missing: it counts as 0, up to five of\n"
    "them; the step on which the count passes five runs dry and the count\n"
    "restarts.\n"
    "Time step: --step gives its length in hours and only chooses the scale of\n"
    "the percolation: below 12 h a factor 4, from 12 h to below 240 h 2.25, from\n"
    "240 h on 1 (monthly). The default, 720 h, is a month of 30 days; any month\n"
    "length from 240 h on gives the same run.\n"
    "Clamps applied by the model: X1 >= 1, 0 <= X2 <= 10; fill fractions (of X1\n"
    "and of a routing store of 60) into [0, 1].\n"
    "Output: CSV 'date,flow,production_store,routing_store,exchange,\n"
    "effective_rainfall', one row per input row, numbers in the shortest form\n"
    "that reads back exactly; store levels at the end of the step.\n";

// Filled by CLI11 through references and read once by run_command. The defaults set here apply to
// every option that is absent from the command line.
struct Gr2mOptions {
    std::string input = "-";
    std::string params;
    double step = kGR2M.default_step;
    // Kept as text, like params, and split into numbers in run_command; the default therefore goes
    // through the same parsing as a typed value.
    std::string fill = default_fill_option();
    std::string output = "-";
    PeOptions pe;
    bool fill_gaps = false;
    StateOptions state;
    // Owned by the CLI11 subcommand, not by this struct. It is kept so that run_command can ask
    // whether --fill was typed, which the text in fill cannot tell.
    const CLI::Option* fill_option = nullptr;
};

// Turns the two lists into numbers before the input is handed on, then leaves reading, simulation
// and writing to simulate_to_output, which the other model commands use as well.
void run_command(const Gr2mOptions& o)
{
    const std::vector<double> params = parse_number_list(o.params, 2, "--params", "X1,X2");
    const std::vector<double> fill = parse_number_list(o.fill, 2, "--fill", "S,R");
    // True when --fill was typed, even if it repeats the default values. The null test covers
    // options that were never tied to a registered --fill.
    const bool fill_given = o.fill_option && o.fill_option->count() > 0;
    simulate_to_output(model_info("gr2m"), o.input, o.pe, o.step, o.fill_gaps, params, fill, fill_given, o.state, o.output);
}

} // namespace

void add_gr2m_command(CLI::App& app)
{
    // The subcommand's callback shares ownership, since the options are written and read during
    // parsing, after this function has returned.
    auto options = std::make_shared<Gr2mOptions>();
    CLI::App* sub = app.add_subcommand("gr2m", "GR2M rainfall-runoff simulation of a monthly series");
    add_input_file(sub, "FILE", options->input, "input CSV; '-' or absent reads standard input");
    sub->add_option("--params", options->params,
                    "X1,X2: production store capacity, groundwater exchange multiplier of the routing store")
        ->required();
    sub->add_option("--step", options->step,
                    "time step length in hours, one minute to one year (default " + format_number(kGR2M.default_step)
                        + ", a month of 30 days); "
                    "chooses the percolation scale");
    // The returned pointer has to be stored here; without it fill_given would be false even for a
    // typed --fill.
    options->fill_option = sub->add_option("--fill", options->fill,
                    "S,R: initial fill fractions of the production store (of X1) and of the routing store "
                    "(of 60) (default " + default_fill_option() + ")");
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    add_fill_gaps_option(sub, options->fill_gaps);
    add_pe_options(sub, options->pe);
    add_state_options(sub, options->state);
    sub->footer(std::string(kGr2mHelp) + kCalendarHelp + kPeSourceHelp + kStateFileHelp
                + "Errors: one line on standard error naming the file and line, exit status 2,\n"
                  "nothing on standard output.\n"
                  "Examples: orvalis gr2m --params 400,0.9 monthly.csv > flow.csv\n"
                  "  orvalis gr2m --params 400,0.9 --state-in end-of-2001.json 2002.csv > flow2002.csv");
    // Runs after a successful parse, so --params is known to be present by then.
    sub->callback([options] { run_command(*options); });
}

} // namespace orvalis::cli
