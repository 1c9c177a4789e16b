// orvalis gr4j: GR4J rainfall-runoff simulation of a CSV series.
#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "cli/model_run.h"
#include "cli/run_options.h"
#include "io/function_call.h"
#include "io/model_stream.h"
#include "io/pe_source.h"
#include "io/state_file.h"
#include "io/state_run.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>

namespace orvalis::cli {

// Stands outside the unnamed namespace because other commands use it too. A const at namespace
// scope is private to its source file unless an extern declaration comes first, so the header that
// declares it has to stay included. On the fill rule: a fraction of 0 starts the store at 0.001 of
// its capacity, while 1.2 is cut to 1.
const char* const kGr4jFormatHelp =
    "Input: CSV lines 'date,rainfall,PE', with an optional header line first (a\n"
    "first line not starting with a digit). The date is YYYY-MM-DD or a date\n"
    "code YYYYMMDDhhmm; it is copied to the output as written. Rainfall and PE\n"
    "are depths per time step, both in the unit of the rainfall series (e.g. mm);\n"
    "every result is in that unit too. A negative value is missing: it counts\n"
    "as 0, up to five of them; the step on which the count passes five runs dry\n"
    "(rainfall and PE 0) and the count restarts.\n"
    "Clamps applied by the model: X1 >= 1, -50 <= X2 <= 50, X3 >= 1,\n"
    "0.5 <= X4 <= 495 (X4 in time steps); fill fractions into (0, 1], a fraction\n"
    "<= 0 becoming 0.001.\n"
    "Output: CSV 'date,flow,production_store,routing_store,exchange,\n"
    "effective_rainfall', one row per input row, numbers in the shortest form\n"
    "that reads back exactly; store levels at the end of the step.\n";

namespace {

// The same shape as the GR2M options, with GR4J's default step. Text fields hold the lists as
// typed until run_command parses them.
struct Gr4jOptions {
    std::string input = "-";
    std::string params;
    double step = kGR4J.default_step;
    std::string fill = default_fill_option();
    std::string output = "-";
    PeOptions pe;
    bool fill_gaps = false;
    StateOptions state;
    const CLI::Option* fill_option = nullptr;
};

// Asks for four parameters in the order X1 to X4 and for two fill fractions, then passes
// everything to the shared simulation. The model name given to model_info selects the table entry,
// so it has to match the name there.
void run_command(const Gr4jOptions& o)
{
    const std::vector<double> params = parse_number_list(o.params, 4, "--params", "X1,X2,X3,X4");
    const std::vector<double> fill = parse_number_list(o.fill, 2, "--fill", "S,R");
    // Separates a typed --fill from the default text, which would otherwise look the same to
    // simulate_to_output when a starting state is given too.
    const bool fill_given = o.fill_option && o.fill_option->count() > 0;
    simulate_to_output(model_info("gr4j"), o.input, o.pe, o.step, o.fill_gaps, params, fill, fill_given, o.state, o.output);
}

} // namespace

// Runs one model function through its description and returns the clamped fills, the raw results
// and the CSV text. The series must have rainfall in column 0 and PE in column 1. Results keep the
// order of the description, so kFlow can index them.
ModelRun run_model(const char* function, const DatedSeries& series, double step,
                   const std::vector<double>& params, const std::vector<double>& fill)
{
    // The isfinite test is not covered by the comparison: NaN <= 0 is false, so NaN would pass,
    // and so would positive infinity.
    if (!std::isfinite(step) || step <= 0.0)
        throw Failure("--step: the time step must be a positive number of hours, got " + format_number(step));
    const FunctionDescription& f = required_function(function);
    // Inputs: time step, parameters, rainfall, PE, fill fractions.
    CallResult call = call_function(f,
                                    {scalar(step), column(params), column(series.columns[0]),
                                     column(series.columns[1]), column(fill)},
                                    TraceSink::discard);
    ModelRun run;
    // Read back from the call's inputs and not from the fill argument, because the model clamps
    // them in place: a fraction given as 0 comes back as 0.001. Index 4 is the fill column in the
    // argument list above and must move with it.
    run.fill[0] = call.inputs[4].values[0];
    run.fill[1] = call.inputs[4].values[1];
    // The values are moved, not copied, which leaves the matrices in call empty; from here on only
    // run.results may be used.
    for (Matrix& m : call.results)
        run.results.push_back(std::move(m.values));
    // GR4J marks a rejected time step in the first flow value only; a
    // simulated flow is never negative.
    if (!run.results[kFlow].empty() && run.results[kFlow][0] == -9.999)
        throw Failure("--step " + format_number(step)
                      + ": a time step below 24 hours must divide the day into whole steps");

    // Has to come after the results are in run.results. The date name is put in front of the
    // headings only, since csv_table takes the dates separately: there is one more name than there
    // are number columns.
    ResultColumns columns = designated_columns(f, run.results);
    columns.names.insert(columns.names.begin(), "date");
    run.csv = csv_table(columns.names, series.dates, columns.series);
    return run;
}

void add_gr4j_command(CLI::App& app)
{
    auto options = std::make_shared<Gr4jOptions>();
    CLI::App* sub = app.add_subcommand("gr4j", "GR4J rainfall-runoff simulation of a daily or sub-daily series");
    add_input_file(sub, "FILE", options->input, "input CSV; '-' or absent reads standard input");
    sub->add_option("--params", options->params,
                    "X1,X2,X3,X4: production store capacity, exchange coefficient (per step), "
                    "routing store reference capacity, unit hydrograph time base (steps)")
        ->required();
    sub->add_option("--step", options->step,
                    "time step in hours, one minute to one year (default " + format_number(kGR4J.default_step)
                        + "); below 24 it must divide the day "
                    "into whole steps");
    // Keeps the option's handle so that run_command can count whether it was typed.
    options->fill_option = sub->add_option("--fill", options->fill,
                    "S,R: initial fill fractions of the production and routing stores (default " + default_fill_option() + ")");
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    add_fill_gaps_option(sub, options->fill_gaps);
    add_pe_options(sub, options->pe);
    // Writes to the same PeOptions as the line above, so all ways of supplying PE end up in one
    // place and simulate_to_output receives a single description of the source.
    add_pe_oudin_option(sub, options->pe);
    add_state_options(sub, options->state);
    sub->footer(std::string(kGr4jFormatHelp) + kCalendarHelp + kPeSourceHelp + kPeOudinHelp + kStateFileHelp
                + "Errors: one line on standard error naming the file and line, exit status 2,\n"
                  "nothing on standard output.\n"
                  "Examples: orvalis gr4j --params 350,0,90,1.7 data.csv > flow.csv\n"
                  "  orvalis gr4j --params 350,0,90,1.7 --lat-deg 46.2 --temps 1,2,6,9,14,17,20,19,15,10,5,2 rain.csv\n"
                  "  orvalis etp --values 365 --start 2001-01-01 --lat-deg 46.2 --temps ... |\n"
                  "    orvalis gr4j --params 350,0,90,1.7 --pe-from - rain.csv\n"
                  "  orvalis gr4j --params 350,0,90,1.7 --state-out s.json 2001.csv > flow2001.csv\n"
                  "  orvalis gr4j --params 350,0,90,1.7 --state-in s.json 2002.csv > flow2002.csv");
    // Holds a share of the options, which therefore live as long as the subcommand.
    sub->callback([options] { run_command(*options); });
}

} // namespace orvalis::cli
