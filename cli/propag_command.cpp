// orvalis propag: routing of an inflow series through a unit hydrograph and
// a store.
#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/function_call.h"
#include "cli/series_io.h"
#include "cli/text_io.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>

namespace orvalis::cli {

namespace {

struct PropagOptions {
    std::string input = "-";
    double mode = 0.0;
    double lag = 0.0;
    double store = 0.0;
    std::string output = "-";
};

void run_command(const PropagOptions& o)
{
    if (o.mode != 11.0 && o.mode != 12.0 && o.mode != 21.0 && o.mode != 22.0)
        throw Failure("--mode: expected 11, 12, 21 or 22, got " + format_number(o.mode));
    if (!std::isfinite(o.lag))
        throw Failure("--lag: expected a number of time steps, got " + format_number(o.lag));
    if (!std::isfinite(o.store))
        throw Failure("--store: expected a store constant, got " + format_number(o.store));
    refuse_same_file(o.output, {o.input});
    // The routine keeps its routing state to itself: the series is routed
    // whole, its numbers held, the rows written as they are formatted.
    const DatedSeries series = read_dated_series(o.input, {"inflow"});
    const FunctionSpec& f = required_function("PROPAG");
    CallResult call =
        call_function(f, {scalar(o.mode), column({o.lag, o.store}), column(series.columns[0])}, TraceSink::discard);
    std::vector<std::vector<double>> results;
    for (Matrix& m : call.results)
        results.push_back(std::move(m.values));
    const ResultColumns columns = designated_columns(f, results);
    OutputFile out(o.output, {o.input});
    out.put("date");
    for (const std::string& name : columns.names)
        out.put("," + name);
    out.put('\n');
    for (std::size_t i = 0; i < series.dates.size(); ++i) {
        out.put(series.dates[i]);
        for (const std::vector<double>* c : columns.series) {
            out.put(',');
            out.put_number((*c)[i]);
        }
        out.put('\n');
        out.flush_if_full();
    }
    out.commit();
}

} // namespace

void add_propag_command(CLI::App& app)
{
    auto options = std::make_shared<PropagOptions>();
    CLI::App* sub =
        app.add_subcommand("propag", "route an inflow series through a unit hydrograph and a linear or quadratic store");
    sub->add_option("FILE", options->input, "input CSV 'date,inflow'; '-' or absent reads standard input");
    sub->add_option("--mode", options->mode,
                    "CODE: tens digit the unit hydrograph (1 pure lag, 2 symmetric GR4J shape), units digit the "
                    "store (1 linear, 2 quadratic)")
        ->required();
    sub->add_option("--lag", options->lag, "L: lag in time steps (shape 2: half its time base)")->required();
    sub->add_option("--store", options->store, "K: store constant in time steps (linear) or depth (quadratic)")
        ->required();
    sub->add_option("--output", options->output, "output CSV file; '-' or absent writes standard output");
    sub->footer(
        "Input: CSV lines 'date,inflow' (optional header line; dates YYYY-MM-DD or\n"
        "YYYYMMDDhhmm, copied as written). A negative inflow counts as 0.\n"
        "Unit hydrograph: tens digit 1, a lag of L steps split between floor(L) and\n"
        "floor(L)+1; 2, the symmetric GR4J shape of time base 2L; any other digit\n"
        "passes nothing. At most 330 ordinates: a longer unit hydrograph loses its\n"
        "tail. A negative L counts as 0, which passes the inflow through.\n"
        "Store: units digit 1, linear, outflow V/K per step (K raised to 1); 2,\n"
        "quadratic, outflow V^2/(V+K) (K raised to 0); any other digit, no outflow.\n"
        "Output: CSV 'date,outflow,store_level' (store level at the end of the\n"
        "step), numbers in the shortest form that reads back exactly.\n"
        "Errors: one line on standard error naming the file and line, exit status 2,\n"
        "nothing on standard output.\n"
        "Example: orvalis propag --mode 21 --lag 1.5 --store 3 flow.csv");
    sub->callback([options] { run_command(*options); });
}

} // namespace orvalis::cli
