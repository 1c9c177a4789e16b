// orvalis propag: routing of an inflow series through a unit hydrograph and
// a store.
#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "io/function_call.h"
#include "io/model_stream.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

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
    // Routed in blocks, the routing state carried from one to the next: the
    // rows of one whole run of the routine, in constant memory.
    const FunctionDescription& f = required_function("PROPAG");
    DatedReader reader(o.input, {"inflow"});
    OutputFile out(o.output);
    out.put("date");
    for (int k = 0; k < f.n_results; ++k) {
        out.put(',');
        out.put(f.results[f.designations[k]].name);
    }
    out.put('\n');
    const double params[2] = {o.lag, o.store};
    std::vector<double> state(ORVALIS_PROPAG_STATE_LENGTH, 0.0);
    std::vector<double> inflow(kBlockRows), outflow(kBlockRows), level(kBlockRows);
    std::vector<char> dates(kBlockRows * 12);
    std::vector<unsigned char> lengths(kBlockRows);
    // Results in the order the function returns them (its designations).
    const double* columns[2] = {f.designations[0] == 1 ? outflow.data() : level.data(),
                                f.designations[0] == 1 ? level.data() : outflow.data()};
    std::size_t n = 0;
    auto flush_block = [&]() {
        if (orvalis_propag_run(static_cast<int>(n), o.mode, params, inflow.data(), state.data(), outflow.data(),
                               level.data()) != ORVALIS_OK)
            throw Failure("PROPAG: the routing was refused", Failure::output_failed);
        for (std::size_t i = 0; i < n; ++i) {
            out.put(std::string_view(&dates[i * 12], lengths[i]));
            for (int k = 0; k < f.n_results && k < 2; ++k) {
                out.put(',');
                out.put_number(columns[k][i]);
            }
            out.put('\n');
            out.flush_if_full();
        }
        n = 0;
    };
    while (reader.next()) {
        const std::string_view date = reader.date();
        std::memcpy(&dates[n * 12], date.data(), date.size() < 12 ? date.size() : 12);
        lengths[n] = static_cast<unsigned char>(date.size() < 12 ? date.size() : 12);
        inflow[n] = reader.value(0);
        if (++n == kBlockRows) flush_block();
    }
    flush_block();
    out.commit();
}

} // namespace

void add_propag_command(CLI::App& app)
{
    auto options = std::make_shared<PropagOptions>();
    CLI::App* sub =
        app.add_subcommand("propag", "route an inflow series through a unit hydrograph and a linear or quadratic store");
    add_input_file(sub, "FILE", options->input, "input CSV 'date,inflow'; '-' or absent reads standard input");
    sub->add_option("--mode", options->mode,
                    "CODE: tens digit the unit hydrograph (1 pure lag, 2 symmetric GR4J shape), units digit the "
                    "store (1 linear, 2 quadratic)")
        ->required();
    sub->add_option("--lag", options->lag, "L: lag in time steps (shape 2: half its time base)")->required();
    sub->add_option("--store", options->store, "K: store constant in time steps (linear) or depth (quadratic)")
        ->required();
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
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
        + std::string(kIncreasingDatesHelp)
        + "Errors: one line on standard error naming the file and line, exit status 2,\n"
          "nothing on standard output.\n"
          "Example: orvalis propag --mode 21 --lag 1.5 --store 3 flow.csv");
    sub->callback([options] { run_command(*options); });
}

} // namespace orvalis::cli
