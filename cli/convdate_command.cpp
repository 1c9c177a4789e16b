// orvalis convdate: date codes to day numbers and back, one value a line.
#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "io/block_pipeline.h"
#include "io/function_call.h"
#include "io/ordered_work.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

namespace orvalis::cli {

namespace {

struct ConvdateOptions {
    std::string input = "-";
    int mode = -1;
    bool trace = false;
    std::string output = "-";
};

constexpr std::size_t kValuesPerCall = 65536;
// A row: two numbers, a comma and the end of the line.
constexpr std::size_t kRowRoom = 2 * OutputFile::kNumberRoom + 2;

BlockText rows_text(const double* values, const double* converted, std::size_t n)
{
    return format_rows(n, kRowRoom, [&](std::size_t i, char* at) {
        at = std::to_chars(at, at + OutputFile::kNumberRoom, values[i]).ptr;
        *at++ = ',';
        at = std::to_chars(at, at + OutputFile::kNumberRoom, converted[i]).ptr;
        *at++ = '\n';
        return at;
    });
}

void run_command(const ConvdateOptions& o)
{
    if (o.mode != 0 && o.mode != 1)
        throw Failure("--mode: expected 0 (date codes to day numbers) or 1 (day numbers to date codes), got "
                      + std::to_string(o.mode));
    const FunctionDescription& f = required_function("CONVDATE");
    if (o.trace) {
        // The trace lines number the values from 0 over the whole input:
        // one call over all of them, their numbers held; the rows formatted
        // in blocks on the worker threads. The input's refusals come before
        // the output's, as when the input was read whole first.
        NumberReader reader(o.input, 1, "value", true);
        std::vector<double> values;
        while (reader.next())
            values.push_back(reader.value(0));
        const int n = static_cast<int>(values.size());
        // The inputs moved in, not copied from an initializer list.
        std::vector<Matrix> inputs;
        inputs.push_back(scalar(o.mode));
        inputs.push_back(Matrix{std::move(values), n, 1});
        const CallResult call = call_function(f, std::move(inputs), TraceSink::standard_error);
        const std::vector<double>& input = call.inputs[1].values;
        const std::vector<double>& converted = call.results[0].values;
        BlockOutput out(o.output, BlockOutput::Refusals::input_first);
        out.put("input,converted\n");
        for (std::size_t first = 0; first < input.size(); first += kValuesPerCall)
            out.submit([&input, &converted, first, count = std::min(kValuesPerCall, input.size() - first)] {
                return rows_text(input.data() + first, converted.data() + first, count);
            });
        out.commit();
        return;
    }
    // Each value is converted on its own: blocks of values read ahead,
    // converted and formatted on the worker threads, the trace off.
    BlockOutput out(o.output, BlockOutput::Refusals::as_they_come);
    NumberReader reader(o.input, 1, "value");
    const TraceRedirect off(TraceSink::discard);
    out.put("input,converted\n");
    const int mode = o.mode;
    NumberBlocks blocks(reader, kValuesPerCall);
    read_ahead([&blocks] { return blocks.next(); }, [&](std::shared_ptr<NumberBlock> block) {
        if (block->n == 0)
            return;
        out.submit([mode, block] {
            const std::size_t n = block->n;
            std::vector<double> converted(n);
            c_CONVDATE(static_cast<int>(n), &mode, block->values.data(), converted.data());
            return rows_text(block->values.data(), converted.data(), n);
        });
    });
    out.commit();
}

} // namespace

void add_convdate_command(CLI::App& app)
{
    auto options = std::make_shared<ConvdateOptions>();
    CLI::App* sub = app.add_subcommand("convdate", "convert date codes YYYYMMDDhhmm to day numbers and back");
    add_input_file(sub, "FILE", options->input, "input CSV, one value a line; '-' or absent reads standard input");
    sub->add_option("--mode", options->mode,
                    "0: date codes YYYYMMDDhhmm to day numbers; 1: day numbers to date codes")
        ->required();
    sub->add_flag("--trace", options->trace, "send the conversion's trace line of each value to standard error");
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    sub->footer(
        "Input: one number a line (an optional header line first, one whose first\n"
        "field does not start with a digit, a sign or a point).\n"
        "Day numbers count 1 January 1900 as day 1 with the time of day as a\n"
        "fraction; on this scale every year divisible by 4 has 366 days, 1900 and\n"
        "2100 included, so day 60 and day 73110 belong to no date. Mode 0 reads\n"
        "YYYYMMDDhhmm (hour and minute not range-checked); mode 1 gives the hour by\n"
        "rounding up from within 0.01 h below a whole hour (hour 24 is possible) and\n"
        "truncates the minute, so a minute can come back one less.\n"
        "Output: CSV 'input,converted', one row per input value, numbers in the\n"
        "shortest form that reads back exactly; -999 where no conversion is\n"
        "possible (invalid date, year before 1900 or from 10000000 on).\n"
        "The conversion prints a trace line per value on standard output; they are\n"
        "discarded, or sent to standard error with --trace, and never mixed with the\n"
        "CSV. Errors: one line on standard error naming the file and line, exit\n"
        "status 2, nothing on standard output.\n"
        "Example: echo 200601011230 | orvalis convdate --mode 0");
    sub->callback([options] { run_command(*options); });
}

} // namespace orvalis::cli
