// orvalis corrige, avrg and areg: gap filling, row statistics and the table
// of ARIMA forecasts.
#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "io/block_pipeline.h"
#include "io/function_call.h"
#include "io/ordered_work.h"
#include "io/series_io.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <memory>

namespace orvalis::cli {

namespace {

const char* const kErrorsHelp =
    "Errors: one line on standard error naming the file and line, exit status 2,\n"
    "nothing on standard output.\n";

// ---- corrige ----------------------------------------------------------------

struct CorrigeOptions {
    std::string input = "-";
    double mode = 0.0;
    std::string output = "-";
};

// A row of a date and numbers: at most 12 characters, then each number
// after a comma, then the end of the line.
constexpr std::size_t row_room(std::size_t numbers) { return 12 + numbers * (1 + OutputFile::kNumberRoom) + 1; }

char* put_number(double value, char* at) { return std::to_chars(at, at + OutputFile::kNumberRoom, value).ptr; }

// CORRIGE block by block, its state carried along: each block is run on the
// rows the block before left unsettled (an open gap of the interpolation,
// held as numbers: the value and the packed date) followed by the block's
// rows, which gives each gap the offsets and end values of the whole run,
// so the values are those of one run over the whole series. The rows
// settled are formatted on the worker threads.
void run_corrige(const CorrigeOptions& o)
{
    double state[ORVALIS_CORRIGE_STATE_LENGTH] = {0.0, 0.0};
    int settled = 0;
    if (orvalis_corrige_run(0, o.mode, nullptr, 0, state, nullptr, &settled) == ORVALIS_E_ARGUMENT)
        throw Failure("--mode: expected 1 (carry forward) or 2 (linear interpolation), got " + format_number(o.mode));
    const FunctionDescription& f = required_function("CORRIGE");
    const std::string name = f.results[f.designations[0]].name;
    DatedReader reader(o.input, {"value"});
    BlockOutput out(o.output, BlockOutput::Refusals::as_they_come);
    out.put("date," + name + "\n");
    DatedBlocks blocks(reader, 1);
    // The rows held: those of the open gap, then the block's.
    std::vector<double> x;
    std::vector<PackedDate> dates;
    read_ahead([&blocks] { return blocks.next(); }, [&](std::shared_ptr<DatedBlock> block) {
        x.insert(x.end(), block->values.begin(), block->values.end());
        dates.insert(dates.end(), block->dates.begin(), block->dates.end());
        if (x.size() > static_cast<std::size_t>(INT_MAX))
            throw Failure(reader.source() + ": a gap of 2^31 rows or more");
        auto y = std::make_shared<std::vector<double>>(x.size());
        orvalis_corrige_run(static_cast<int>(x.size()), o.mode, x.data(), block->last ? 1 : 0, state, y->data(),
                            &settled);
        const std::size_t done = static_cast<std::size_t>(settled);
        if (done > 0) {
            auto done_dates = std::make_shared<std::vector<PackedDate>>(dates.begin(), dates.begin() + done);
            out.submit([y, done_dates, done] {
                return format_rows(done, row_room(1), [&](std::size_t i, char* at) {
                    at = write_date((*done_dates)[i], at);
                    *at++ = ',';
                    at = put_number((*y)[i], at);
                    *at++ = '\n';
                    return at;
                });
            });
        }
        x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(done));
        dates.erase(dates.begin(), dates.begin() + static_cast<std::ptrdiff_t>(done));
    });
    out.commit();
}

// ---- avrg ---------------------------------------------------------------------

struct AvrgOptions {
    std::string input = "-";
    double code = 0.0;
    std::string output = "-";
};

// Rows of the matrix a block holds about this many numbers of.
constexpr std::size_t kAvrgBlockValues = std::size_t{1} << 16;

// AVRG row by row: each row's mean and root mean square depend on that row
// alone, so blocks of rows are read, run and formatted on the worker
// threads, in constant memory. The refusals come as when the matrix was read
// whole: the input's first, then the size of the matrix, then the output's.
void run_avrg(const AvrgOptions& o)
{
    if (!std::isfinite(o.code))
        throw Failure("--code: expected a finite missing-value code, got " + format_number(o.code));
    const FunctionDescription& f = required_function("AVRG");
    NumberReader reader(o.input, 0, "value", true);
    BlockOutput out(o.output, BlockOutput::Refusals::input_first);
    std::string header;
    for (int k = 0; k < f.n_results; ++k)
        header += (k ? "," : "") + std::string(f.results[f.designations[k]].name);
    out.put(header + "\n");
    // The results in the order the function returns them (its designations).
    const bool mean_first = f.designations[0] == 0;
    const double code = o.code;
    NumberBlocks blocks(reader, kAvrgBlockValues);
    std::uint64_t rows = 0;
    read_ahead([&blocks] { return blocks.next(); }, [&](std::shared_ptr<NumberBlock> block) {
        rows += block->n;
        if (block->n == 0 || !out.writing())
            return;
        out.submit([block, code, mean_first] {
            const std::size_t m = block->n, n = block->columns;
            // The block's rows as the column-major matrix the routine reads.
            std::vector<double> matrix(m * n), mean(m), rms(m);
            for (std::size_t i = 0; i < m; ++i)
                for (std::size_t j = 0; j < n; ++j)
                    matrix[i + m * j] = block->values[i * n + j];
            c_AVRG(static_cast<int>(m), static_cast<int>(n), &code, matrix.data(), mean.data(), rms.data());
            const std::vector<double>& first = mean_first ? mean : rms;
            const std::vector<double>& second = mean_first ? rms : mean;
            return format_rows(m, row_room(2), [&](std::size_t i, char* at) {
                at = put_number(first[i], at);
                *at++ = ',';
                at = put_number(second[i], at);
                *at++ = '\n';
                return at;
            });
        });
    });
    if (rows * reader.columns() > static_cast<std::uint64_t>(INT_MAX))
        throw Failure(reader.source() + ": the matrix holds 2^31 values or more");
    out.commit();
}

// ---- areg -----------------------------------------------------------------------

struct AregOptions {
    std::string input = "-";
    std::string coefs;
    std::string leads;
    std::string output = "-";
};

// Rows of a table whose size is refused are held (as numbers) until the
// series ends or passes the size: up to this many.
constexpr std::size_t kAregHeldRows = std::size_t{1} << 20;

// The table of forecasts computed block by block from the row's value and
// the one before, the forecast state carried from block to block.
class AregBlocks {
public:
    AregBlocks(const std::vector<double>& coefs, double leads, BlockOutput& out)
        : coefs_(coefs), leads_(leads), width_(static_cast<std::size_t>(leads) + 1), out_(out)
    {
    }
    std::size_t width() const { return width_; }
    // Rows first .. first + count - 1 of the series, with values x and
    // dates; ends when they are the last.
    void run(std::uint64_t first, std::size_t count, const double* x, const PackedDate* dates, bool ends)
    {
        // About 64 Ki numbers a table (at least one row).
        const std::size_t rows = std::max<std::size_t>(1, (std::size_t{1} << 16) / width_);
        for (std::size_t done = 0; done < count; done += rows)
            run_part(first + done, std::min(rows, count - done), x + done, dates + done, ends && done + rows >= count);
    }

private:
    void run_part(std::uint64_t first, std::size_t count, const double* x, const PackedDate* dates, bool ends)
    {
        // The routine reads the row's value and the one before, and tells
        // the first rows and the last from their numbers: from row 4 on the
        // rows are given as rows 4 .., the row before as row 3, and the rows
        // after as one more row (none at the end).
        const std::size_t f0 = first < 4 ? static_cast<std::size_t>(first) : 4;
        std::vector<double> frame(f0 + count);
        if (f0 > 0)
            frame[f0 - 1] = previous_;
        std::copy(x, x + count, frame.begin() + static_cast<std::ptrdiff_t>(f0));
        previous_ = x[count - 1];
        const int n = static_cast<int>(f0 + count + (ends ? 0 : 1));
        auto table = std::make_shared<std::vector<double>>(count * width_);
        orvalis_areg_rows(n, coefs_.data(), &leads_, frame.data(), static_cast<int>(f0), static_cast<int>(count),
                          state_, table->data());
        auto stamps = std::make_shared<std::vector<PackedDate>>(dates, dates + count);
        const std::size_t width = width_;
        out_.submit([table, stamps, count, width] {
            return format_rows(count, row_room(width), [&](std::size_t i, char* at) {
                at = write_date((*stamps)[i], at);
                for (std::size_t k = 0; k < width; ++k) {
                    *at++ = ',';
                    at = put_number((*table)[i * width + k], at);
                }
                *at++ = '\n';
                return at;
            });
        });
    }

    const std::vector<double>& coefs_;
    double leads_;
    std::size_t width_;
    BlockOutput& out_;
    double state_[ORVALIS_AREG_STATE_LENGTH] = {0.0, 0.0};
    double previous_ = 0.0;
};

// AREG block by block in constant memory. A table of 2^31 values or more is
// refused once the series is read: when fewer than kAregHeldRows rows make
// such a table, the rows are held until the series ends or passes that
// size, so that a refused table is never computed.
void run_areg(const AregOptions& o)
{
    const std::vector<double> coefs = parse_number_list(o.coefs, 3, "--coefs", "PHI,THETA1,THETA2");
    const double leads = parse_number_list(o.leads, 1, "--leads", "a number of lead times")[0];
    if (leads < 1.0 || leads != std::trunc(leads) || leads > 1e6)
        throw Failure("--leads: expected a whole number of lead times from 1 to 1000000, got " + format_number(leads));
    DatedReader reader(o.input, {"value"});
    const int L = static_cast<int>(leads);
    const std::uint64_t width = static_cast<std::uint64_t>(L) + 1;
    const std::uint64_t most_rows = static_cast<std::uint64_t>(INT_MAX) / width; // a table of at most INT_MAX values
    BlockOutput out(o.output, BlockOutput::Refusals::input_first,
                    std::clamp<std::size_t>((std::size_t{64} << 20)
                                                / (std::max<std::size_t>(1, (std::size_t{1} << 16) / width)
                                                   * row_room(width)),
                                            1, format_threads()));
    std::string header = "date,observed";
    for (int k = 1; k <= L; ++k)
        header += ",lead_" + std::to_string(k);
    out.put(header + "\n");
    AregBlocks table(coefs, leads, out);
    const bool hold = most_rows < kAregHeldRows;
    std::vector<double> held_values;
    std::vector<PackedDate> held_dates;
    std::uint64_t rows = 0;
    DatedBlocks blocks(reader, 1);
    read_ahead([&blocks] { return blocks.next(); }, [&](std::shared_ptr<DatedBlock> block) {
        const std::uint64_t first = rows;
        rows += block->n;
        if (rows > most_rows || !out.writing()) {
            held_values = {};
            held_dates = {};
            return; // refused below once the series is read
        }
        if (!hold) {
            table.run(first, block->n, block->values.data(), block->dates.data(), block->last);
            return;
        }
        held_values.insert(held_values.end(), block->values.begin(), block->values.end());
        held_dates.insert(held_dates.end(), block->dates.begin(), block->dates.end());
        if (block->last)
            table.run(0, held_values.size(), held_values.data(), held_dates.data(), true);
    });
    if (rows > static_cast<std::uint64_t>(INT_MAX))
        throw Failure(reader.source() + ": 2^31 rows or more");
    if (rows > most_rows)
        throw Failure("AREG: number of lead times (first element): A number of lead times whose table holds fewer "
                      "than 2^31 values expected.");
    out.commit();
}

} // namespace

void add_corrige_command(CLI::App& app)
{
    auto options = std::make_shared<CorrigeOptions>();
    CLI::App* sub = app.add_subcommand("corrige", "fill the missing values of a series");
    add_input_file(sub, "FILE", options->input, "input CSV 'date,value'; '-' or absent reads standard input");
    sub->add_option("--mode", options->mode, "1: carry the last valid value forward; 2: linear interpolation")
        ->required();
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    sub->footer(std::string(
                    "Input: CSV lines 'date,value' (optional header line; dates YYYY-MM-DD or\n"
                    "YYYYMMDDhhmm, copied as written). A negative value is missing; 0 is valid.\n"
                    "Mode 1 carries the last valid value forward; a leading gap becomes 0.\n"
                    "Mode 2 interpolates linearly across each gap; a leading gap ramps from 0;\n"
                    "a trailing gap has no closing value and is left as it is, still missing.\n"
                    "Output: CSV 'date,corrected', numbers in the shortest form that reads back\n"
                    "exactly.\n")
                + kIncreasingDatesHelp + kErrorsHelp + "Example: orvalis corrige --mode 2 levels.csv");
    sub->callback([options] { run_corrige(*options); });
}

void add_avrg_command(CLI::App& app)
{
    auto options = std::make_shared<AvrgOptions>();
    CLI::App* sub = app.add_subcommand("avrg", "mean and root mean square of every row of a matrix");
    add_input_file(sub, "FILE", options->input, "input CSV matrix, one row a line; '-' or absent reads standard input");
    sub->add_option("--code", options->code, "C: missing-value code, entries equal to it are skipped")->required();
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    sub->footer(std::string(
                    "Input: a CSV matrix, one row a line, any number of columns but the same on\n"
                    "every line (an optional header line first, one whose first field does not\n"
                    "start with a digit, a sign or a point).\n"
                    "Output: CSV 'mean,rms', one row per input row: the mean and the root mean\n"
                    "square about zero of the row's entries other than the code (with code 0,\n"
                    "0 and -0 alike); the code itself in both where a row has no other entry.\n")
                + kErrorsHelp + "Example: orvalis avrg --code -999 stations.csv");
    sub->callback([options] { run_avrg(*options); });
}

void add_areg_command(CLI::App& app)
{
    auto options = std::make_shared<AregOptions>();
    CLI::App* sub = app.add_subcommand("areg", "table of ARIMA(1,1,2) forecasts by lead time");
    add_input_file(sub, "FILE", options->input, "input CSV 'date,value'; '-' or absent reads standard input");
    sub->add_option("--coefs", options->coefs,
                    "PHI,THETA1,THETA2: autoregressive coefficient of the differences, moving-average "
                    "coefficients of the errors")
        ->required();
    sub->add_option("--leads", options->leads, "L: number of lead times, a whole number from 1")->required();
    add_output_file(sub, "--output", options->output, "output CSV file; '-' or absent writes standard output");
    sub->footer(std::string(
                    "Input: CSV lines 'date,value' (optional header line; dates YYYY-MM-DD or\n"
                    "YYYYMMDDhhmm, copied as written).\n"
                    "Output: CSV 'date,observed,lead_1,...,lead_L': on the row of each date the\n"
                    "observation and the forecasts issued there for 1 to L steps ahead. Only\n"
                    "rows 3 to n-1 are computed: the first two rows and the last hold 0 in every\n"
                    "column, 'observed' included; the one-step errors of rows 3 and 4 are taken\n"
                    "as 0. A series of one value gives -9.99 then zeros.\n")
                + kIncreasingDatesHelp + kErrorsHelp + "Example: orvalis areg --coefs 0.5,0.3,0.1 --leads 3 flow.csv");
    sub->callback([options] { run_areg(*options); });
}

} // namespace orvalis::cli
