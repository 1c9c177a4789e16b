// orvalis calibrate: the model parameters that fit the observed flows
// of each file best, by an efficiency criterion over an evaluation period
// after a warm-up; the files are calibrated on several threads at once.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "cli/run_options.h"
#include "io/calibration_file.h"
#include "io/json_values.h"
#include "io/model_codes.h"
#include "io/observed_series.h"
#include "io/report_run.h"
#include "io/run_window.h"
#include "io/text_io.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>

namespace orvalis::cli {

namespace {

// The figures typed in this text, such as 60, 128 and 16 screening points, three starts and the
// default bounds, are plain characters. Nothing here ties them to the search, unlike the option
// descriptions below that take their defaults from functions. A change to the search or its bounds
// must be repeated here by hand.
const char* const kCalibrateHelp =
    "Calibration: maximises the criterion (minimises RMSE) over the period: nse,\n"
    "kge, kge2 or rmse (see 'orvalis evaluate --help') on the flows after\n"
    "--transform, or the mean of the criterion on two transforms (a composite such\n"
    "as none+log: NSE on flows and on log flows, a compromise between high and low\n"
    "flows; none+inv: KGE on flows and on inverse flows, for low flows). The search screens quasi-random parameter "
    "sets within the bounds\n"
    "(60 for gr4j, 128 for gr5j and gr6j, 16 for gr2m and gr1a), descends from the\n"
    "best of them by a bounded\n"
    "quasi-Newton method (BFGS on finite-difference gradients, as L-BFGS-B holds a\n"
    "parameter on its bound) to convergence, polls a small step either side of\n"
    "each parameter to step over the folds of the criterion (X4 at whole steps),\n"
    "then restarts from the next best screening points that lie apart (three\n"
    "starts at most). It stops after the first restart that gains nothing, or at\n"
    "--max-runs; a run cut by --max-runs made the same runs as a longer one. The same\n"
    "seed gives the same result, whatever --threads says; each file is\n"
    "calibrated on its own. On log flows KGE and KGE2 have local optima along X4:\n"
    "different seeds may end a little apart; give those --max-runs or several\n"
    "seeds and keep the best.\n"
    "Bounds: --bounds lo:hi,lo:hi,... one pair per parameter in model order, e.g.\n"
    "  gr4j  --bounds 100:1200,-5:3,20:300,1.1:2.9   (X1, X2, X3, X4)\n"
    "  gr2m  --bounds 10:2000,0.1:3                  (X1, X2)\n"
    "lo = hi holds a parameter fixed. Default bounds: GR4J X1 10:5000 mm,\n"
    "X2 -20:20 mm per step, X3 1:2000 mm, X4 0.5:(20 days in steps, at most 495);\n"
    "GR2M X1 10:5000 mm, X2 0.05:5.\n"
    "Output: JSON Lines, one object per file in the order given (written without\n"
    "blanks):\n"
    "  {\"file\": FILE, \"model\": \"gr4j\", \"params\": [X1, X2, X3, X4], \"criterion\": \"NSE\",\n"
    "   \"transform\": \"none\", \"value\": v, \"steps\": n, \"runs\": k, \"warmup\": {\"first\":\n"
    "   DATE, \"last\": DATE} or null, \"period\": {\"first\": DATE, \"last\": DATE}}\n"
    "and, with --fill-gaps, \"filled\": {\"steps\": n, \"gaps\": k}, the rows filled.\n"
    "value is the criterion at params over the period (null with a \"reason\"\n"
    "when no parameter set gave a defined value), steps the steps it used, runs\n"
    "the model runs made; numbers read back as the same doubles, so\n"
    "'orvalis evaluate' with params and the same options gives value again.\n";

// Holds what the parser writes for one calibrate command. The options are bound to these fields by
// reference, so the object must stay alive at the same address until parsing is over.
struct CalibrateOptions {
    CalibrationOptions calibration;
    std::vector<std::string> inputs;
    // 0 asks for every core; the number is handed on unchanged to orvalis_calibrate_many.
    int threads = 0;
    std::string output = "-";
    // Empty means that no report page was asked for.
    std::string report;
    PeOptions pe;
    // Points to an option the subcommand owns, and is set while the options are registered.
    // run_command reads its count, so it must not be null when the callback runs.
    const CLI::Option* step_option = nullptr;
};

// Takes its options by value because it sets step_given on them, which leaves the parsed options
// as they were. Failures are thrown as Failure, and the outputs are committed only near the end.
void run_command(CalibrateOptions o)
{
    // The step's value alone cannot tell a typed --step from an absent one, so the parser's count
    // decides. This must be set before the settings are read from o.calibration.
    o.calibration.step_given = o.step_option->count() > 0;
    const CalibrationSettings s = read_calibration_settings(o.calibration);
    // Counts the inputs named '-'. The first reading uses up standard input, so "a.csv - -" counts
    // 2 and is refused before anything is read.
    int from_stdin = 0;
    for (const std::string& file : o.inputs)
        from_stdin += file == "-" ? 1 : 0;
    if (from_stdin > 1)
        throw Failure("FILE: standard input ('-') can be read once only");
    // The page is built from element 0 of the files, results and inputs, so exactly one input must
    // be present. Checking here refuses the call before any file is read.
    if (!o.report.empty() && o.inputs.size() != 1)
        throw Failure("--report: the page is of one calibration; give one FILE (or run 'orvalis report' on each)");

    // Every file read and checked before any calibration: a bad file stops
    // the whole run with nothing written.
    std::vector<FileProblem> files;
    // Files, problems and results share one index: element k of each belongs to input k. Keep the
    // three in step when changing any of the loops.
    files.reserve(o.inputs.size());
    for (const std::string& file : o.inputs)
        files.push_back(read_problem(file, o.pe, s));

    // The outputs made before the calibration, so that one that cannot be
    // written fails before the work, and put in place together once whole.
    OutputFile out(o.output);
    // Stays empty without --report, so no second output is opened; emplace builds the file object
    // in place when a path was given.
    std::optional<OutputFile> page;
    if (!o.report.empty())
        page.emplace(o.report);

    // Built in a second pass, once files has stopped growing, so that addresses into its elements
    // could not be moved by a reallocation. Leave files untouched until the calibration call has
    // returned.
    std::vector<orvalis_calibration> problems;
    problems.reserve(files.size());
    for (const FileProblem& f : files)
        problems.push_back(problem_of(f, s));
    // Sized in advance because the library writes through the bare pointer, one slot per problem;
    // reserve alone would leave no elements to write to.
    std::vector<orvalis_calibration_result> results(files.size());
    // One status covers the whole batch. Anything but ORVALIS_OK throws before the commit below,
    // so the results of the other files are not delivered either.
    const int status = orvalis_calibrate_many(static_cast<int>(problems.size()), problems.data(), results.data(),
                                              o.threads);
    if (status != ORVALIS_OK)
        throw Failure(std::string("calibration: ") + orvalis_status_message(status));

    // Lines are written after all the threads have finished, by index, so their order follows the
    // command line and not which file was done first.
    for (std::size_t k = 0; k < files.size(); ++k)
        out.write(json_line(result_json(files[k], s, results[k])));
    if (page)
        page->put(calibration_page(files[0], s, results[0], o.inputs[0]));
    // The first entry is null when there is no page, so the list has two entries either way. Both
    // outputs must be fully written before this call.
    OutputFile::commit_together({page ? &*page : nullptr, &out});
    // Told only after the commit, so a run that fails earlier reports no filled gaps.
    for (const FileProblem& f : files)
        report_filled_gaps(f.series.source, f.series.filled_steps, f.series.filled_gaps);
}

} // namespace

// Registers the options, their checks and the callback. Nothing is read or calibrated here; that
// waits until the command line is parsed, after this function has returned.
void add_calibrate_command(CLI::App& app)
{
    // Shared ownership keeps the bound fields alive after this function returns: the callback
    // holds a copy of the pointer. A local object would leave the options writing to dead storage.
    auto options = std::make_shared<CalibrateOptions>();
    CLI::App* sub = app.add_subcommand(
        "calibrate", "the parameters of a model (GR4J, GR5J, GR6J, GR2M, GR1A; GR4J, GR5J, GR6J fed by the snow routine) that fit observed flows best, one or many catchments on all cores");
    // A name without dashes makes this a positional argument, and the membership check refuses an
    // unlisted model while parsing, before the callback runs.
    sub->add_option("MODEL", options->calibration.model, model_names_text())
        ->required()
        ->check(CLI::IsMember(model_names()));
    add_input_files(sub, "FILE", options->inputs, "input CSV files, one catchment each; '-' reads standard input")
        ->required();
    sub->add_option("--criterion", options->calibration.criterion, "nse, kge, kge2 or rmse (default nse)")
        ->check(CLI::IsMember(io::criterion_names(true)));
    sub->add_option("--transform", options->calibration.transform,
                    "flow transform: none, sqrt, log or inv, or a composite of two such as none+log "
                    "(the mean of the criterion on both; default none)")
        ->check(CLI::IsMember(io::transform_names()));
    sub->add_option("--warmup", options->calibration.warmup,
                    "FIRST:LAST rows whose flows the criterion leaves out, or none (default: one year)");
    sub->add_option("--period", options->calibration.period,
                    "FIRST:LAST rows the criterion uses (default: every row after the warm-up)");
    sub->add_option("--fill", options->calibration.fill,
                    "S,R: fill fractions of the two stores on the first row run (default " + default_fill_option() + ")");
    // The returned option is kept because run_command later asks it whether --step was typed.
    options->step_option =
        sub->add_option("--step", options->calibration.step,
                        "time step in hours, one minute to one year (default " + default_steps_text() + ")");
    sub->add_option("--bounds", options->calibration.bounds,
                    "lo:hi,lo:hi,...: search bounds, one pair per parameter in model order (default: see below)");
    sub->add_option("--seed", options->calibration.seed,
                    "seed of the screening points, a whole number >= 0 (default 0)")
        ->check(whole_number(0, ULLONG_MAX));
    // The upper limit matches the int that receives the value, and 0 is let through since it
    // stands for every core.
    sub->add_option("--threads", options->threads, "threads calibrating files at once (default 0: every core)")
        ->check(whole_number(0, INT_MAX));
    // Starts at 1, unlike --threads: 0 is refused here and has no special meaning.
    sub->add_option("--max-runs", options->calibration.max_runs,
                    "model runs allowed in the search of each file (default " + default_runs_text() + ")")
        ->check(whole_number(1, INT_MAX));
    add_output_file(sub, "--output", options->output, "output file; '-' or absent writes standard output");
    add_output_file(sub, "--report", options->report,
                    "HTML file: the report page of the calibration (one FILE only; see 'orvalis report --help')");
    // The gap and snow options write into calibration, while the evapotranspiration ones fill pe,
    // which run_command passes to read_problem as an argument of its own.
    add_fill_gaps_option(sub, options->calibration.fill_gaps);
    add_pe_options(sub, options->pe);
    add_pe_oudin_option(sub, options->pe);
    add_snow_options(sub, options->calibration.snow, false);
    // The first text is turned into a std::string so that each + joins strings; two bare character
    // pointers cannot be added. The pieces are joined without separators, so each must end with
    // its own line break.
    sub->footer(std::string(kObservedFormatHelp) + kSnowObservedHelp + kCalendarHelp + kPeSourceHelp + kPeOudinHelp
                + kWindowHelp + kCalibrateHelp
                + "Errors: one line on standard error naming the file (and line), exit status 2,\n"
                  "nothing on standard output: every file is read before any is calibrated.\n"
                  "Examples: orvalis calibrate gr4j catchment1.csv catchment2.csv > params.jsonl\n"
                  "  orvalis calibrate gr4j --criterion kge --transform sqrt --warmup 1990-01-01:1990-12-31 \\\n"
                  "    --period 1991-01-01:1999-12-31 --threads 4 catchment*.csv\n"
                  "  orvalis calibrate gr2m --bounds 10:2000,0.1:3 monthly.csv\n"
                  "  orvalis calibrate gr4j --report calibration.html catchment.csv > params.jsonl");
    // Copies the shared pointer into the callback, which CLI11 runs after it has parsed and
    // checked the subcommand's options.
    sub->callback([options] { run_command(*options); });
}

} // namespace orvalis::cli
