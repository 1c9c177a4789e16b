// orvalis propag: routing of an inflow series through a unit hydrograph and
// a store.
#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "io/block_pipeline.h"
#include "io/function_call.h"
#include "io/model_stream.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace orvalis::cli {

namespace {

// mode, lag and store belong to required options, so their zeros never reach run_command from the
// command line; both file names default to the standard streams.
struct PropagOptions {
    std::string input = "-";
    double mode = 0.0;
    double lag = 0.0;
    double store = 0.0;
    std::string output = "-";
};

// Checks the options, then reads, routes and formats block by block. Only the routing depends on
// the block before, through state, so it stays in the consumer function while the formatting is
// handed to out.
void run_command(const PropagOptions& o)
{
    // Exact comparison is sound because these small integers are exact in a double. A NaN differs
    // from all four codes and is refused as well.
    if (o.mode != 11.0 && o.mode != 12.0 && o.mode != 21.0 && o.mode != 22.0)
        throw Failure("--mode: expected 11, 12, 21 or 22, got " + format_number(o.mode));
    if (!std::isfinite(o.lag))
        throw Failure("--lag: expected a number of time steps, got " + format_number(o.lag));
    if (!std::isfinite(o.store))
        throw Failure("--store: expected a store constant, got " + format_number(o.store));
    // Routed in blocks, the routing state carried from one to the next: the
    // rows of one whole run of the routine, in constant memory, read ahead
    // and formatted on other threads.
    const FunctionDescription& f = required_function("PROPAG");
    DatedReader reader(o.input, {"inflow"});
    BlockOutput out(o.output, BlockOutput::Refusals::as_they_come);
    // The column names are taken in the order of the designations, the same order that
    // outflow_first gives the values below, so header and columns agree.
    std::string header = "date";
    for (int k = 0; k < f.n_results; ++k)
        header += "," + std::string(f.results[f.designations[k]].name);
    out.put(header + "\n");
    // The order is fixed by the routine: lag first, store constant second.
    const double params[2] = {o.lag, o.store};
    // Starts at zero and is updated by each call of orvalis_propag_run. Resetting it between
    // blocks would lose the water still in the hydrograph and the store.
    std::vector<double> state(ORVALIS_PROPAG_STATE_LENGTH, 0.0);
    // Results in the order the function returns them (its designations).
    const bool outflow_first = f.designations[0] == 1;
    const std::size_t count = static_cast<std::size_t>(std::min(f.n_results, 2));
    DatedBlocks blocks(reader, 1, kBlockRows);
    // The first function supplies blocks and the second consumes them. The second must see them in
    // file order, since each call continues from the state the last one left.
    read_ahead([&blocks] { return blocks.next(); }, [&](std::shared_ptr<DatedBlock> block) {
        const std::size_t n = block->n;
        // Allocated anew for each block and shared, because the formatting task may still be
        // reading them when the next block is routed.
        auto outflow = std::make_shared<std::vector<double>>(n);
        auto level = std::make_shared<std::vector<double>>(n);
        if (orvalis_propag_run(static_cast<int>(n), o.mode, params, block->values.data(), state.data(),
                               outflow->data(), level->data())
            != ORVALIS_OK)
            throw Failure("PROPAG: the routing was refused", Failure::output_failed);
        // Captured by value: the task can run after this function has returned, and the shared
        // pointers keep the dates and both results alive until then.
        out.submit([block, outflow, level, outflow_first, count] {
            const double* columns[2] = {outflow_first ? outflow->data() : level->data(),
                                        outflow_first ? level->data() : outflow->data()};
            // Room for the longest row: 12 characters for a date YYYYMMDDhhmm, two columns of a
            // comma and a number, and the end of the line. Another output column needs this
            // raised.
            return format_rows(block->n, 12 + 2 * (1 + OutputFile::kNumberRoom) + 1, [&](std::size_t i, char* at) {
                at = write_date(block->dates[i], at);
                for (std::size_t k = 0; k < count; ++k) {
                    *at++ = ',';
                    at = std::to_chars(at, at + OutputFile::kNumberRoom, columns[k][i]).ptr;
                }
                *at++ = '\n';
                return at;
            });
        });
    });
    // Reached only when every block has been read and routed; a Failure thrown above leaves the
    // function without committing.
    out.commit();
}

} // namespace

// The parser writes into the option fields after this function has returned, so they live in a
// shared structure that the callback keeps alive.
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
