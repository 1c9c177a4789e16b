// orvalis corrige, avrg and areg: gap filling, row statistics and the table
// of ARIMA forecasts.
#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/function_call.h"
#include "cli/series_io.h"

#include <CLI/CLI.hpp>

#include <climits>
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

void run_corrige(const CorrigeOptions& o)
{
    if (o.mode != 1.0 && o.mode != 2.0)
        throw Failure("--mode: expected 1 (carry forward) or 2 (linear interpolation), got " + format_number(o.mode));
    const DatedSeries series = parse_dated_series(read_input(o.input), {"value"});
    const FunctionSpec& f = required_function("CORRIGE");
    CallResult call = call_function(f, {column(series.columns[0]), scalar(o.mode)}, TraceSink::discard);
    const std::vector<std::vector<double>> results = result_values(call);
    ResultColumns columns = designated_columns(f, results);
    columns.names.insert(columns.names.begin(), "date");
    write_output(o.output, csv_table(columns.names, series.dates, columns.series));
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
    const FunctionSpec& f = required_function("AVRG");
    CallResult call = call_function(f, {scalar(o.code), std::move(matrix)}, TraceSink::discard);
    const std::vector<std::vector<double>> results = result_values(call);
    const ResultColumns columns = designated_columns(f, results);
    std::string csv;
    for (std::size_t c = 0; c < columns.names.size(); ++c)
        csv += (c ? "," : "") + columns.names[c];
    csv += '\n';
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t c = 0; c < columns.series.size(); ++c)
            csv += (c ? "," : "") + format_number((*columns.series[c])[i]);
        csv += '\n';
    }
    write_output(o.output, csv);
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
    const DatedSeries series = parse_dated_series(read_input(o.input), {"value"});
    const FunctionSpec& f = required_function("AREG");
    CallResult call = call_function(f, {column(coefs), scalar(leads), column(series.columns[0])}, TraceSink::discard);
    const Matrix& table = call.results[0];
    const std::size_t rows = static_cast<std::size_t>(table.rows);
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(table.cols));
    std::vector<std::string> header = {"date", "observed"};
    for (int k = 0; k < table.cols; ++k) {
        columns[k].assign(table.values.begin() + k * rows, table.values.begin() + (k + 1) * rows);
        if (k > 0)
            header.push_back("lead_" + std::to_string(k));
    }
    std::vector<const std::vector<double>*> pointers;
    for (const std::vector<double>& c : columns)
        pointers.push_back(&c);
    write_output(o.output, csv_table(header, series.dates, pointers));
}

} // namespace

void add_corrige_command(CLI::App& app)
{
    auto options = std::make_shared<CorrigeOptions>();
    CLI::App* sub = app.add_subcommand("corrige", "fill the missing values of a series");
    sub->add_option("FILE", options->input, "input CSV 'date,value'; '-' or absent reads standard input");
    sub->add_option("--mode", options->mode, "1: carry the last valid value forward; 2: linear interpolation")
        ->required();
    sub->add_option("--output", options->output, "output CSV file; '-' or absent writes standard output");
    sub->footer(std::string(
                    "Input: CSV lines 'date,value' (optional header line; dates YYYY-MM-DD or\n"
                    "YYYYMMDDhhmm, copied as written). A negative value is missing; 0 is valid.\n"
                    "Mode 1 carries the last valid value forward; a leading gap becomes 0.\n"
                    "Mode 2 interpolates linearly across each gap; a leading gap ramps from 0;\n"
                    "a trailing gap has no closing value and is left as it is, still missing.\n"
                    "Output: CSV 'date,corrected', numbers in the shortest form that reads back\n"
                    "exactly.\n")
                + kErrorsHelp + "Example: orvalis corrige --mode 2 levels.csv");
    sub->callback([options] { run_corrige(*options); });
}

void add_avrg_command(CLI::App& app)
{
    auto options = std::make_shared<AvrgOptions>();
    CLI::App* sub = app.add_subcommand("avrg", "mean and root mean square of every row of a matrix");
    sub->add_option("FILE", options->input, "input CSV matrix, one row a line; '-' or absent reads standard input");
    sub->add_option("--code", options->code, "C: missing-value code, entries equal to it are skipped")->required();
    sub->add_option("--output", options->output, "output CSV file; '-' or absent writes standard output");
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
    sub->add_option("FILE", options->input, "input CSV 'date,value'; '-' or absent reads standard input");
    sub->add_option("--coefs", options->coefs,
                    "PHI,THETA1,THETA2: autoregressive coefficient of the differences, moving-average "
                    "coefficients of the errors")
        ->required();
    sub->add_option("--leads", options->leads, "L: number of lead times, a whole number from 1")->required();
    sub->add_option("--output", options->output, "output CSV file; '-' or absent writes standard output");
    sub->footer(std::string(
                    "Input: CSV lines 'date,value' (optional header line; dates YYYY-MM-DD or\n"
                    "YYYYMMDDhhmm, copied as written).\n"
                    "Output: CSV 'date,observed,lead_1,...,lead_L': on the row of each date the\n"
                    "observation and the forecasts issued there for 1 to L steps ahead. Only\n"
                    "rows 3 to n-1 are computed: the first two rows and the last hold 0 in every\n"
                    "column, 'observed' included; the one-step errors of rows 3 and 4 are taken\n"
                    "as 0. A series of one value gives -9.99 then zeros.\n")
                + kErrorsHelp + "Example: orvalis areg --coefs 0.5,0.3,0.1 --leads 3 flow.csv");
    sub->callback([options] { run_areg(*options); });
}

} // namespace orvalis::cli
