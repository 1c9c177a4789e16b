// orvalis demo: GR4J over the synthetic daily example built into the
// program, a short summary on standard output and the series in a file.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/gr4j_run.h"

#include <CLI/CLI.hpp>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <memory>

// The example series, examples/synthetic-daily.csv, embedded at build time.
extern const char orvalis_synthetic_daily_csv[];
// The length comes from the build because the text is handled by pointer and size below, so
// run_demo never relies on a terminating zero.
extern const std::size_t orvalis_synthetic_daily_csv_size;

namespace orvalis::cli {

namespace {

// X1 to X4 in the order run_gr4j takes them. Elements 0 and 2 also serve as the store capacities
// in the water balance. The summary and the footer repeat these numbers as plain text, so a change
// here must be made there too.
const std::vector<double> kDemoParams = {350.0, 0.0, 90.0, 1.7};
// Fractions of the production store, then of the routing store, that are full at the start.
const std::vector<double> kDemoFill = {0.6, 0.7};

struct DemoOptions {
    std::string output = "orvalis-demo.csv";
};

// Gives 0 for an empty series; one NaN makes the whole sum NaN.
double total(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return sum;
}

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format string.
std::string printf_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_line(const char* format, ...)
{
    // vsnprintf cuts a text beyond 255 characters and still terminates it. The newline is added
    // afterwards, so a cut line still ends properly.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string(buffer) + '\n';
}

void run_demo(const DemoOptions& o)
{
    const InputText input{"synthetic-daily.csv",
                          std::string(orvalis_synthetic_daily_csv, orvalis_synthetic_daily_csv_size)};
    const DatedSeries series = parse_dated_series(input, {"rainfall", "PE"});
    const Gr4jRun run = run_gr4j(series, 24.0, kDemoParams, kDemoFill);
    // These references point into run.results, so run must stay alive and unchanged while they are
    // used.
    const std::vector<double>& flow = run.results[4];
    const std::vector<double>& production_store = run.results[3];
    const std::vector<double>& routing_store = run.results[2];
    const std::size_t n = flow.size();

    // The strict comparison keeps the earliest day among equal peaks: flows 1, 3, 3 give index 1.
    std::size_t peak = 0;
    for (std::size_t t = 1; t < n; ++t)
        if (flow[t] > flow[peak])
            peak = t;
    // At a 24-hour step each mm/day value is also a depth in mm, so plain sums are totals in mm.
    const double rain = total(series.columns[0]);
    const double pe = total(series.columns[1]);
    const double q = total(flow);
    // Final content minus initial content, the latter being capacity times fill: 350 x 0.6 = 210
    // mm here, and 90 x 0.7 = 63 mm for routing. A negative change means the store has drained.
    const double s_change = production_store[n - 1] - kDemoParams[0] * run.fill[0];
    const double r_change = routing_store[n - 1] - kDemoParams[2] * run.fill[1];
    // Rainfall that neither left the production store as effective rainfall
    // nor stayed in it was evaporated.
    const double evaporation = rain - total(run.results[0]) - s_change;

    std::string summary;
    summary += printf_line("GR4J demo on the synthetic daily example, depths in mm");
    summary += printf_line("parameters:   X1 350, X2 0, X3 90, X4 1.7 days; initial fill 0.6, 0.7");
    summary += printf_line("period:       %s to %s, %zu days", series.dates.front().c_str(),
                           series.dates.back().c_str(), n);
    summary += printf_line("rainfall:     %8.1f mm", rain);
    summary += printf_line("PE:           %8.1f mm", pe);
    summary += printf_line("evaporation:  %8.1f mm (actual)", evaporation);
    summary += printf_line("flow:         %8.1f mm (%.1f %% of rainfall)", q, 100.0 * q / rain);
    summary += printf_line("peak flow:    %8.2f mm/day on %s", flow[peak], series.dates[peak].c_str());
    summary += printf_line("store change: %+8.1f mm production, %+.1f mm routing", s_change, r_change);
    summary += printf_line("balance:      rainfall - evaporation - flow - store change = %.2f mm,"
                           " still in the unit hydrographs",
                           rain - evaporation - q - s_change - r_change);
    summary += printf_line("series written to %s", o.output.c_str());

    // The series goes out first, so the summary claims it was written only after the write, and
    // with '-' the CSV precedes the summary.
    write_output(o.output, run.csv);
    write_output("-", summary);
}

} // namespace

void add_demo_command(CLI::App& app)
{
    // CLI11 fills the string through a reference during parsing, after this function has returned;
    // the callback's copy of the pointer keeps it alive until then.
    auto options = std::make_shared<DemoOptions>();
    CLI::App* sub = app.add_subcommand("demo", "run GR4J on the example series built into the program");
    sub->add_option("--output", options->output,
                    "file for the simulated series (default orvalis-demo.csv in the current directory; "
                    "'-' writes it to standard output before the summary)");
    sub->footer("The example is examples/synthetic-daily.csv of the source tree: five years\n"
                "(2001-2005) of synthetic daily rainfall and PE in mm/day. The demo runs\n"
                "GR4J at a 24-hour step with X1 350, X2 0, X3 90, X4 1.7 and initial fill\n"
                "fractions 0.6 (production) and 0.7 (routing), exactly as\n"
                "  orvalis gr4j --params 350,0,90,1.7 --fill 0.6,0.7 synthetic-daily.csv\n"
                "would, prints a summary (period, totals, peak flow, water balance) and\n"
                "writes the series in the format of 'orvalis gr4j'.");
    sub->callback([options] { run_demo(*options); });
}

} // namespace orvalis::cli
