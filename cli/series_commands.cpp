// orvalis corrige, avrg and areg: gap filling, row statistics and the table
// of ARIMA forecasts.
#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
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
#include <memory>

namespace orvalis::cli {

namespace {

const char* const kErrorsHelp =
    "Errors: one line on standard error naming the file and line, exit status 2,\n"
    "nothing on standard output.\n";

std::vector<std::vector<double>> result_values(CallResult& call)
{
    std::vector<std::vector<double>> results;
    for (Matrix& m : call.results)
        results.push_back(std::move(m.values));
    return results;
}

// ---- corrige ----------------------------------------------------------------

struct CorrigeOptions {
    std::string input = "-";
    double mode = 0.0;
    std::string output = "-";
};

// Dates held for rows not yet written, as written.
class HeldDates {
public:
    void push(std::string_view date)
    {
        text_.append(date.data(), date.size());
        ends_.push_back(text_.size());
    }
    std::string_view get(std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    std::size_t size() const { return ends_.size(); }
    // Drops the first count dates.
    void drop(std::size_t count)
    {
        if (count == 0)
            return;
        const std::size_t cut = ends_[count - 1];
        text_.erase(0, cut);
        ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(count));
        for (std::size_t& e : ends_)
            e -= cut;
    }

private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

void write_row(OutputFile& out, std::string_view date, double value)
{
    out.put(date);
    out.put(',');
    out.put_number(value);
    out.put('\n');
    out.flush_if_full();
}

// CORRIGE block by block, its state carried along: each block is run on the
// rows the block before left unsettled (an open gap of the interpolation,
// held with their dates) followed by the rows read since, which gives each
// gap the offsets and end values of the whole run, so the values are those
// of one run over the whole series.
void run_corrige(const CorrigeOptions& o)
{
    double state[ORVALIS_CORRIGE_STATE_LENGTH] = {0.0, 0.0};
    int settled = 0;
    if (orvalis_corrige_run(0, o.mode, nullptr, 0, state, nullptr, &settled) == ORVALIS_E_ARGUMENT)
        throw Failure("--mode: expected 1 (carry forward) or 2 (linear interpolation), got " + format_number(o.mode));
    const FunctionDescription& f = required_function("CORRIGE");
    const std::string name = f.results[f.designations[0]].name;
    DatedReader reader(o.input, {"value"});
    OutputFile out(o.output);
    out.write("date," + name + "\n");

    // The rows held and read since, with their dates.
    std::vector<double> x, y;
    HeldDates dates;
    // Runs the routine on x and writes the rows it settles; the others stay.
    const auto run = [&](bool ends) {
        if (x.size() > static_cast<std::size_t>(INT_MAX))
            throw Failure(reader.source() + ": a gap of 2^31 rows or more");
        y.resize(x.size());
        orvalis_corrige_run(static_cast<int>(x.size()), o.mode, x.data(), ends ? 1 : 0, state, y.data(), &settled);
        const std::size_t done = static_cast<std::size_t>(settled);
        for (std::size_t i = 0; i < done; ++i)
            write_row(out, dates.get(i), y[i]);
        dates.drop(done);
        x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(done));
    };
    std::size_t since_run = 0;
    while (reader.next()) {
        x.push_back(reader.value(0));
        dates.push(reader.date());
        if (++since_run < 65536)
            continue;
        since_run = 0;
        run(false);
    }
    // The end: a trailing gap is copied as the routine leaves it.
    run(true);
    out.commit();
}

// ---- avrg ---------------------------------------------------------------------

struct AvrgOptions {
    std::string input = "-";
    double code = 0.0;
    std::string output = "-";
};

void run_avrg(const AvrgOptions& o)
{
    if (!std::isfinite(o.code))
        throw Failure("--code: expected a finite missing-value code, got " + format_number(o.code));
    const NumberRows table = parse_number_rows(read_input(o.input), 0, "value");
    const std::size_t m = table.rows.size();
    const std::size_t n = table.rows.front().size();
    if (m * n > static_cast<std::size_t>(INT_MAX))
        throw Failure(table.source + ": the matrix holds 2^31 values or more");
    Matrix matrix{std::vector<double>(m * n), static_cast<int>(m), static_cast<int>(n)};
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < n; ++j)
            matrix.values[i + m * j] = table.rows[i][j];
    const FunctionDescription& f = required_function("AVRG");
    CallResult call = call_function(f, {scalar(o.code), std::move(matrix)}, TraceSink::discard);
    const std::vector<std::vector<double>> results = result_values(call);
    const ResultColumns columns = designated_columns(f, results);
    OutputFile out(o.output);
    for (std::size_t c = 0; c < columns.names.size(); ++c)
        out.put((c ? "," : "") + columns.names[c]);
    out.put('\n');
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t c = 0; c < columns.series.size(); ++c) {
            if (c)
                out.put(',');
            out.put_number((*columns.series[c])[i]);
        }
        out.put('\n');
        out.flush_if_full();
    }
    out.commit();
}

// ---- areg -----------------------------------------------------------------------

struct AregOptions {
    std::string input = "-";
    std::string coefs;
    std::string leads;
    std::string output = "-";
};

void run_areg(const AregOptions& o)
{
    const std::vector<double> coefs = parse_number_list(o.coefs, 3, "--coefs", "PHI,THETA1,THETA2");
    const double leads = parse_number_list(o.leads, 1, "--leads", "a number of lead times")[0];
    if (leads < 1.0 || leads != std::trunc(leads) || leads > 1e6)
        throw Failure("--leads: expected a whole number of lead times from 1 to 1000000, got " + format_number(leads));
    // The series' numbers are held; the table is computed and written in
    // blocks of rows, the forecast state carried from one to the next,
    // each block formatted on another thread.
    const DatedSeries series = read_dated_series(o.input, {"value"});
    const std::size_t rows = series.dates.size();
    if (rows > static_cast<std::size_t>(INT_MAX))
        throw Failure(series.source + ": 2^31 rows or more");
    const int L = static_cast<int>(leads);
    if (static_cast<long long>(rows) * (L + 1LL) > INT_MAX)
        throw Failure("AREG: number of lead times (first element): A number of lead times whose table holds fewer "
                      "than 2^31 values expected.");
    const std::size_t width = static_cast<std::size_t>(L) + 1;
    OutputFile out(o.output);
    out.put("date,observed");
    for (int k = 1; k <= L; ++k)
        out.put(",lead_" + std::to_string(k));
    out.put('\n');
    // About 256 Ki numbers a block (at least one row), and as many blocks
    // formatted at once as keep their texts within about 64 MB.
    const std::size_t block_rows = std::max<std::size_t>(1, (std::size_t{1} << 18) / width);
    const std::size_t row_room = 12 + width * (1 + OutputFile::kNumberRoom) + 1;
    const double leads_value = leads;
    double state[ORVALIS_AREG_STATE_LENGTH] = {0.0, 0.0};
    OrderedOutput texts(out, std::clamp<std::size_t>((std::size_t{64} << 20) / (block_rows * row_room), 1,
                                                     format_threads()));
    for (std::size_t first = 0; first < rows; first += block_rows) {
        const std::size_t count = std::min(block_rows, rows - first);
        auto table = std::make_shared<std::vector<double>>(count * width);
        orvalis_areg_rows(static_cast<int>(rows), coefs.data(), &leads_value, series.columns[0].data(),
                          static_cast<int>(first), static_cast<int>(count), state, table->data());
        texts.submit([&series, table, first, count, width, row_room] {
            return format_rows(count, row_room, [&](std::size_t i, char* at) {
                const std::string& date = series.dates[first + i];
                std::memcpy(at, date.data(), date.size());
                at += date.size();
                for (std::size_t k = 0; k < width; ++k) {
                    *at++ = ',';
                    at = std::to_chars(at, at + OutputFile::kNumberRoom, (*table)[i * width + k]).ptr;
                }
                *at++ = '\n';
                return at;
            });
        });
    }
    texts.finish();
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
