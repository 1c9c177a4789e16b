// orvalis forecast and orvalis hindcast: ensemble flow forecasts from the
// model's state on a date, and forecasts issued over a period with the
// scores that say how good they have been.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "cli/run_options.h"
#include "io/forecast_report.h"
#include "io/forecast_run.h"
#include "io/model_codes.h"
#include "io/text_io.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <memory>
#include <optional>

namespace orvalis::cli {

namespace {

// Shared by both subcommands' footers, so a change here alters both help pages. The offset c keeps
// the logarithm defined on days with zero flow, and the floor at 0 is needed because the inverse
// can go negative: for q = 0, c = 0.02 and e = -0.5, (q + c) exp(e) - c gives 0.0121 - 0.02 =
// -0.0079, which becomes 0. The text must end in a newline, as the output help is appended
// directly after it.
const char* const kForecastMethodHelp =
    "Forecast: the model runs over the file from the fill fractions (--fill) to the\n"
    "day before the issue date; from its state there, each member runs the leads\n"
    "with rainfall drawn by the rain generator (GENEPAR's table estimated on the\n"
    "rows before the issue date, drawn as GENEPLUIE draws, from the class of the\n"
    "last day's rainfall) and the calendar's PE (the mean PE of the rows before on\n"
    "the same month and day). The uniform numbers are a SplitMix64 counter: member\n"
    "k's stream is a function of --seed, the issue date and k alone, so the same\n"
    "seed gives the same members on any number of threads and in 'orvalis\n"
    "hindcast'. References, from the same state: climatology (one member per past\n"
    "year of the file: its rainfall and PE from the issue's month and day, as\n"
    "ensemble streamflow prediction does) and persistence (the last observed flow).\n"
    "--correct: the model's errors on the rows before, in log flows\n"
    "log(q + c) with c a hundredth of the mean observed flow, after the first year\n"
    "(the model's warm-up), are forecast over the leads by AREG's ARIMA(1,1,2),\n"
    "its coefficients fitted to those errors by the two-stage regression of\n"
    "Hannan & Rissanen (1982); each member becomes (q + c) exp(e) - c (0 at\n"
    "least). A forecast needs a year of rows before its issue date.\n";

// The column count depends on --correct: date, lead, five quantiles, five climatology quantiles
// and persistence make 13 columns, and the five raw quantiles bring it to 18. The raw ones sit
// before climatology, so a reader of the CSV should find columns by name rather than by position.
const char* const kForecastOutputHelp =
    "Output: CSV, one row per lead: date,lead,q05,q25,q50,q75,q95 (quantiles of the\n"
    "members, the corrected ones with --correct, linear between order statistics),\n"
    "with --correct raw_q05 ... raw_q95, then climatology_q05 ... climatology_q95\n"
    "and persistence. --members-out FILE: CSV date,lead,m1 ... mM, every member.\n";

const char* const kHindcastOutputHelp =
    "Hindcast: forecasts issued on FIRST and every K-th row after it up to LAST,\n"
    "each from the state one model run over the file had on its issue date and\n"
    "with only the rows before it; a lead past the file's end has no observation.\n"
    "Output: JSON Lines (written without blanks), one object per issue date and\n"
    "lead:\n"
    "  {\"issue\": DATE, \"lead\": h, \"date\": DATE, \"observed\": q or null,\n"
    "   \"quantiles\": [q05, q25, q50, q75, q95], \"raw_quantiles\": [...] (--correct),\n"
    "   \"climatology_median\": q, \"persistence\": q, \"crps\": {\"raw\": s, \"corrected\":\n"
    "   s (--correct), \"climatology\": s, \"persistence\": s}, \"rank\": r}\n"
    "then one summary line {\"summary\": {..., \"thresholds\": {\"low\", \"high\"},\n"
    "\"by_lead\": [{\"lead\", \"count\", \"crps\", \"skill\", \"brier\", \"spread_skill\"}],\n"
    "\"rank_histogram\", \"reliability\"}}. CRPS is the ensemble's exact score\n"
    "(Hersbach 2000; Gneiting & Raftery 2007), persistence's the absolute error;\n"
    "skill = 1 - CRPS / CRPS of the reference; rank = members below the\n"
    "observation (ties placed by a draw); Brier scores of flows below the low\n"
    "threshold and above the high one (the flows observed before FIRST exceed 95 %\n"
    "and 10 % of the time); reliability in 10 bins of forecast probability;\n"
    "spread-skill = sqrt((M + 1) / M x mean variance) / RMSE of the ensemble mean,\n"
    "1 for a reliable ensemble.\n";

// Used in the forecast footer only; the hindcast page shows scores instead of a fan chart and has
// its own text below. Both must follow the page content built in the report code.
const char* const kForecastReportHelp =
    "--report FILE: one HTML file that opens in any browser, offline (the charting\n"
    "library, uPlot, and the data are inside it): the fan chart of the quantiles\n"
    "(5-95 %, 25-75 %, median) over the 90 days of observed and modelled flow\n"
    "before the issue date, which is marked; the ensemble's median and 5-95 % band\n"
    "beside climatology's and persistence by lead; the quantiles per lead and what\n"
    "the forecast was made from. It is written with the CSV, whole or not at all.\n";

const char* const kHindcastReportHelp =
    "--report FILE: one HTML file that opens in any browser, offline: the CRPS skill\n"
    "by lead against climatology and persistence (raw and, with --correct,\n"
    "corrected members), the spread-skill ratio by lead, the rank histogram, the\n"
    "reliability diagrams of the low-flow and high-flow events, and the scores per\n"
    "lead of the summary line. It is written with the JSON Lines, whole or not at\n"
    "all.\n";

// Holds the options of both subcommands. Each registers only its own, and a field whose option is
// not registered keeps its default: members_out, for one, stays empty in a hindcast. CLI11 writes
// into these fields while parsing, so the object must outlive the functions that register them.
struct ForecastCommandOptions {
    ForecastOptions forecast;
    // "-" stands for standard input, and in output below for standard output, so both commands
    // work in a pipe without file arguments.
    std::string input = "-";
    std::string output = "-";
    // Empty means no such file was asked for; run_forecast then neither builds the member table
    // nor opens a file. The report field follows the same rule.
    std::string members_out;
    std::string report;
    PeOptions pe;
};

// Registers what forecast and hindcast have in common, so the two accept the same model, ensemble
// and PE options with the same limits. The options bind to o by reference and are filled only when
// the command line is parsed, after this function has returned; the caller has to keep o alive
// until then.
void add_common_options(CLI::App* sub, ForecastCommandOptions& o)
{
    // The names in the help and the names accepted by the check come from the same model list, so
    // a model outside it is refused during parsing, before any file is opened.
    sub->add_option("MODEL", o.forecast.model, "a daily model: " + model_names_text())
        ->required()
        ->check(CLI::IsMember(model_names()));
    add_input_file(sub, "FILE", o.input, "input CSV; '-' or absent reads standard input");
    sub->add_option("--params", o.forecast.params, "the model's parameters, X1,X2,X3,X4 (gr4j)")->required();
    sub->add_option("--fill", o.forecast.fill,
                    "S,R: fill fractions of the two stores on the first row (default " + default_fill_option() + ")");
    // The constant only supplies the default shown in the help. When the option is absent CLI11
    // leaves the bound field untouched, so the default that takes effect is the one o.forecast
    // already holds, and the two have to agree. The same goes for --leads and --seed.
    sub->add_option("--members", o.forecast.members,
                    "ensemble members (default " + std::to_string(ORVALIS_FORECAST_MEMBERS) + ")")
        ->check(whole_number(1, 100000));
    sub->add_option("--leads", o.forecast.leads,
                    "lead times in days (default " + std::to_string(ORVALIS_FORECAST_LEADS) + ")")
        ->check(whole_number(1, 3660));
    // The upper limit is the largest unsigned long long, so the whole range of a 64-bit seed can
    // be given; a negative or fractional seed is refused by the check.
    sub->add_option("--seed", o.forecast.seed, "seed of the members' random numbers, a whole number >= 0 (default 0)")
        ->check(whole_number(0, ULLONG_MAX));
    sub->add_flag("--correct", o.forecast.correct, "correct the members by the error model (see below)");
    add_output_file(sub, "--output", o.output, "output file; '-' or absent writes standard output");
    add_fill_gaps_option(sub, o.forecast.fill_gaps);
    add_pe_options(sub, o.pe);
}

// Runs after parsing: it checks the settings, sets up the outputs, computes the forecast, renders
// every text and only then commits. Keeping the commit last is what lets the help promise that an
// error leaves nothing written.
void run_forecast(const ForecastCommandOptions& o)
{
    // The flag tells the shared reader which command is asking: false here for one issue date from
    // --from, true in run_hindcast for a period.
    const ForecastSettings s = read_forecast_settings(o.forecast, false);
    OutputFile out(o.output);
    // An optional rather than a plain OutputFile, because constructing one already needs a file
    // name; an empty optional later becomes a null pointer in the commit.
    std::optional<OutputFile> members;
    if (!o.members_out.empty())
        members.emplace(o.members_out);
    std::optional<OutputFile> page;
    if (!o.report.empty())
        page.emplace(o.report);
    const ForecastMade made = make_forecast(o.input, o.pe, s);
    // The member table has one column per member, up to 100000, so it is requested only when
    // --members-out was given.
    const ForecastTables tables = forecast_tables(made, s, members.has_value());
    out.put(tables.quantiles);
    if (members)
        members->put(tables.members);
    // The page is built from the same forecast and settings as the CSV, so the chart and the table
    // cannot show different members.
    if (page)
        page->put(report::forecast_page(forecast_page_content(made, s)));
    // Commits all outputs in one call instead of one after another, so that the CSV and its report
    // belong to the same run. A null entry stands for a file that was not asked for; the pointers
    // refer to locals of this function, which live until the call returns.
    OutputFile::commit_together({members ? &*members : nullptr, page ? &*page : nullptr, &out});
}

// Follows the same order as run_forecast, with one text of JSON Lines in place of the two tables.
// There is no member file here, so at most two outputs are committed.
void run_hindcast(const ForecastCommandOptions& o)
{
    const ForecastSettings s = read_forecast_settings(o.forecast, true);
    OutputFile out(o.output);
    std::optional<OutputFile> page;
    if (!o.report.empty())
        page.emplace(o.report);
    const HindcastMade made = make_hindcast(o.input, o.pe, s);
    out.put(hindcast_lines(made, s));
    if (page)
        page->put(report::hindcast_page(hindcast_page_content(made, s)));
    OutputFile::commit_together({page ? &*page : nullptr, &out});
}

const char* const kErrorsHelp =
    "Errors: one line on standard error naming the file (and line), exit status 2,\n"
    "nothing written.\n";

} // namespace

void add_forecast_command(CLI::App& app)
{
    // Shared ownership is needed because this function returns before the command line is parsed.
    // The callback's copy of the pointer keeps the options alive for as long as the subcommand
    // exists; a local object would leave CLI11 writing through dangling references.
    auto options = std::make_shared<ForecastCommandOptions>();
    CLI::App* sub = app.add_subcommand(
        "forecast", "ensemble flow forecast from the model's state on a date, with climatology and persistence");
    add_common_options(sub, *options);
    // The day after the last row is allowed, so a forecast can start where the observations end.
    // The issue date is itself the first day forecast: --from 1999-06-01 with --leads 10 covers 1
    // to 10 June.
    sub->add_option("--from", options->forecast.from,
                    "issue date: the first day forecast, a row of FILE or the day after its last")
        ->required();
    add_output_file(sub, "--members-out", options->members_out, "CSV file: every member of every lead");
    add_output_file(sub, "--report", options->report,
                    "HTML file: the forecast's report page (fan chart, references, quantiles per lead)");
    // The first piece is turned into a std::string because two C string pointers cannot be added;
    // the rest then append to it from left to right.
    sub->footer(std::string(kObservedFormatHelp) + kCalendarHelp + kPeSourceHelp + kForecastMethodHelp
                + kForecastOutputHelp + kForecastReportHelp + kErrorsHelp
                + "Examples: orvalis forecast gr4j --params 350,0,90,1.7 --from 1999-06-01 catchment.csv\n"
                  "  orvalis forecast gr4j --params 350,0,90,1.7 --from 1999-06-01 --members 50 --leads 10 \\\n"
                  "    --seed 7 --correct --members-out members.csv catchment.csv > quantiles.csv\n"
                  "  orvalis forecast gr4j --params 350,0,90,1.7 --from 1999-06-01 --report forecast.html \\\n"
                  "    catchment.csv > quantiles.csv");
    // CLI11 calls this once parsing has succeeded and the subcommand was named, so required
    // options and range checks are settled before run_forecast starts.
    sub->callback([options] { run_forecast(*options); });
}

void add_hindcast_command(CLI::App& app)
{
    auto options = std::make_shared<ForecastCommandOptions>();
    CLI::App* sub = app.add_subcommand(
        "hindcast", "ensemble forecasts issued over a period, scored against the observed flows (CRPS, skill, ranks)");
    add_common_options(sub, *options);
    // Both ends count as possible issue dates. The period 1995-01-01:1999-12-31 has 1826 days, so
    // --every 5 issues 1 + 1825 / 5 = 366 forecasts, the last on 1999-12-31 itself.
    sub->add_option("--period", options->forecast.period, "FIRST:LAST issue dates, rows of FILE")->required();
    sub->add_option("--every", options->forecast.every, "days between issue dates (default 1)")
        ->check(whole_number(1, INT_MAX));
    // The thread count can leave the results unchanged because each member's random stream depends
    // on the seed, the issue date and the member number, not on which thread draws it. Any change
    // to the drawing must keep that property.
    sub->add_option("--threads", options->forecast.threads, "threads (default 0: every core); results do not depend on it")
        ->check(whole_number(0, INT_MAX));
    add_output_file(sub, "--report", options->report,
                    "HTML file: the hindcast's report page (CRPS skill, rank histogram, reliability, spread-skill)");
    sub->footer(std::string(kObservedFormatHelp) + kCalendarHelp + kPeSourceHelp + kForecastMethodHelp
                + kHindcastOutputHelp + kHindcastReportHelp + kErrorsHelp
                + "Examples: orvalis hindcast gr4j --params 350,0,90,1.7 --period 1995-01-01:1999-12-31 --every 5 \\\n"
                  "    catchment.csv > hindcast.jsonl\n"
                  "  orvalis hindcast gr4j --params 350,0,90,1.7 --period 1995-01-01:1999-12-31 --every 5 \\\n"
                  "    --correct --members 50 --seed 3 catchment.csv | tail -n 1\n"
                  "  orvalis hindcast gr4j --params 350,0,90,1.7 --period 1995-01-01:1999-12-31 --every 5 \\\n"
                  "    --correct --report hindcast.html catchment.csv > hindcast.jsonl");
    // The pointer is captured by value; capturing it by reference would refer to a local that is
    // gone by the time parsing starts.
    sub->callback([options] { run_hindcast(*options); });
}

} // namespace orvalis::cli
