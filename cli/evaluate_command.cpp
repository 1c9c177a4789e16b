// orvalis evaluate: every efficiency criterion of a model run against
// observed flows, over an evaluation period after a warm-up.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/file_options.h"
#include "cli/help_texts.h"
#include "cli/run_options.h"
#include "io/json_values.h"
#include "io/model_codes.h"
#include "io/evaluation_run.h"
#include "io/run_window.h"
#include "orvalis.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace orvalis::cli {

namespace {

// Describes the object that run_command builds, so its keys and their conditions must change
// together with that code. It is a plain C string, joined to the shared help pieces in the footer.
const char* const kEvaluateHelp =
    "Criteria, on the flows of the period after the transform (--transform: none,\n"
    "sqrt, log = log(q + eps), inv = 1 / (q + eps), eps a hundredth of the mean\n"
    "observed flow used; or a composite of two, none+log, none+inv, sqrt+log ...,\n"
    "on which each criterion is the mean of its values on both, as NSE on flows\n"
    "and on log flows weighs high and low flows alike): NSE (Nash-Sutcliffe), KGE (Kling-Gupta 2009, with r,\n"
    "alpha, beta), KGE2 (modified KGE, Kling et al. 2012, with r, beta, gamma),\n"
    "RMSE (in flow units of the transformed series) and BIAS (sum of simulated /\n"
    "sum of observed - 1). A step counts when its observation is present and its\n"
    "simulation finite.\n"
    "Output: one JSON object on one line (written without blanks):\n"
    "  {\"file\": FILE, \"model\": \"gr4j\", \"params\": [X1, ...], \"transform\": \"none\",\n"
    "   \"warmup\": {\"first\": DATE, \"last\": DATE} or null, \"period\": {\"first\": DATE,\n"
    "   \"last\": DATE}, \"NSE\": {\"value\": v, \"steps\": n}, \"KGE\": {\"value\": v, \"r\": r,\n"
    "   \"alpha\": a, \"beta\": b, \"steps\": n}, \"KGE2\": {\"value\": v, \"r\": r, \"beta\": b,\n"
    "   \"gamma\": g, \"steps\": n}, \"RMSE\": {...}, \"BIAS\": {...}}\n"
    "and, with --fill-gaps, \"filled\": {\"steps\": n, \"gaps\": k}, the rows filled;\n"
    "on a composite transform each criterion is {\"value\": v, \"steps\": n, \"parts\":\n"
    "{\"none\": {...}, \"log\": {...}}}, the mean and the criterion on each part;\n"
    "dates as written in the file, steps the number of steps used. An undefined\n"
    "criterion (too few steps, constant flows, a zero mean...) has value null and a\n"
    "\"reason\"; numbers are written so that they read back as the same doubles.\n";

// The option values as CLI11 leaves them. Lists, windows and the transform stay text here, and
// run_command parses or checks them, since the number of parameters expected depends on the model.
struct EvaluateOptions {
    std::string model;
    std::string input = "-";
    std::string params;
    // Not a default: run_command reads it only when --step was given, and otherwise takes the
    // model's own step.
    double step = 0.0;
    std::string fill = default_fill_option();
    std::string transform = "none";
    std::string warmup;
    std::string period;
    std::string output = "-";
    PeOptions pe;
    bool fill_gaps = false;
    SnowOptions snow;
    // Set by add_evaluate_command and owned by the CLI11 subcommand. run_command dereferences it
    // without a test, so it must be set before the callback runs.
    const CLI::Option* step_option = nullptr;
};

// Parses and checks the options first, so that a wrong one is refused before evaluate_file is
// called on the input, then turns the evaluation into one JSON line.
void run_command(const EvaluateOptions& o)
{
    const ModelInfo& model = model_info(o.model);
    // Asks whether the option was given instead of testing for 0, so that an explicit --step 0
    // reaches check_model_step rather than being silently replaced by the default.
    const double step = o.step_option->count() > 0 ? o.step : model.default_step;
    const std::vector<double> params =
        parse_number_list(o.params, static_cast<std::size_t>(model.parameters), "--params", model.param_names);
    const std::vector<double> fill = parse_number_list(o.fill, 2, "--fill", "S,R");
    const int transform = transform_code(o.transform);
    // The windows are checked here but handed on as text; the rows they stand for come back in
    // e.window, next to the dates of the series.
    check_window_option(o.warmup, "--warmup", true);
    check_window_option(o.period, "--period", false);
    check_model_step(model, step);

    // Carries the checked values to evaluate_file. It holds the model by pointer and takes the
    // step already resolved, so the run never sees the 0 placeholder.
    EvaluationOptions run;
    run.model = &model;
    run.step = step;
    run.params = params;
    run.fill = fill;
    run.transform = transform;
    run.warmup = o.warmup;
    run.period = o.period;
    run.fill_gaps = o.fill_gaps;
    run.snow = read_snow_layout(model, o.snow);
    const Evaluation e = evaluate_file(o.input, o.pe, run);

    Json j = Json::object();
    j["file"] = e.source;
    j["model"] = model.name;
    j["params"] = number_array(params);
    j["transform"] = orvalis_transform_name(transform);
    j["warmup"] = warmup_json(e.dates, e.window);
    j["period"] = period_json(e.dates, e.window);
    // The key depends on the option, not on the counts: with --fill-gaps it is present even when
    // no row was filled, and without it the key is absent.
    if (o.fill_gaps)
        j["filled"] = filled_json(e.filled_steps, e.filled_gaps);
    // The same index c selects the criterion's name, its score, its score on each part and its
    // warning, so all four must follow one numbering.
    for (int c = 0; c < ORVALIS_CRITERIA; ++c) {
        // Indexing creates the member and the reference fills it in place; nothing else is added
        // to j while the reference is in use.
        Json& score = j[orvalis_criterion_name(c)];
        // Two parts mean a composite transform such as none+log. part_scores is indexed by part
        // and then criterion, so the pair gathers one criterion from both. e.scores[c] holds their
        // mean: 0.8 on one part and 0.6 on the other give 0.7.
        if (e.parts == 2) {
            const orvalis_score parts[2] = {e.part_scores[0][c], e.part_scores[1][c]};
            score = composite_score_json(c, e.scores[c], e.part_transforms, parts);
        } else {
            score = score_json(c, e.scores[c]);
        }
        // Must follow the assignments above, which replace the whole value and would discard a
        // warning added earlier.
        add_warning(score, c, transform);
    }
    // The object is complete before anything is written, so an error thrown during the run or
    // while building it leaves no partial JSON behind.
    write_output(o.output, json_line(j));
    report_filled_gaps(e.source, e.filled_steps, e.filled_gaps);
}

} // namespace

// Binds each option to a field of one shared EvaluateOptions, and run_command reads them once
// parsing is over.
void add_evaluate_command(CLI::App& app)
{
    // CLI11 keeps references to these fields, so the object must outlive this function; the
    // callback's copy of the pointer sees to that.
    auto options = std::make_shared<EvaluateOptions>();
    CLI::App* sub = app.add_subcommand(
        "evaluate", "efficiency criteria (NSE, KGE, KGE2, RMSE, BIAS) of a model run (GR4J, GR5J, GR6J, GR2M, GR1A; GR4J, GR5J, GR6J fed by the snow routine) against observed flows");
    // The name is checked during parsing, so model_info in run_command is only asked for names
    // from model_names().
    sub->add_option("MODEL", options->model, model_names_text())->required()->check(CLI::IsMember(model_names()));
    // Registered as an input, and --output below as an output, so that naming flows.csv for both
    // is refused after parsing and before run_command starts.
    add_input_file(sub, "FILE", options->input, "input CSV; '-' or absent reads standard input");
    sub->add_option("--params", options->params, "the model's parameters, X1,X2,X3,X4 (gr4j) or X1,X2 (gr2m)")
        ->required();
    // The returned handle is kept because the stored number alone cannot tell an absent --step
    // from one given as 0.
    options->step_option =
        sub->add_option("--step", options->step,
                        "time step in hours, one minute to one year (default " + default_steps_text() + ")");
    sub->add_option("--fill", options->fill,
                    "S,R: fill fractions of the two stores on the first row run (default " + default_fill_option() + ")");
    sub->add_option("--transform", options->transform,
                    "flow transform: none, sqrt, log or inv, or a composite of two such as none+log "
                    "(the mean of each criterion on both; default none)")
        ->check(CLI::IsMember(io::transform_names()));
    sub->add_option("--warmup", options->warmup,
                    "FIRST:LAST rows whose flows the criteria leave out, or none (default: one year)");
    sub->add_option("--period", options->period,
                    "FIRST:LAST rows the criteria use (default: every row after the warm-up)");
    add_output_file(sub, "--output", options->output, "output file; '-' or absent writes standard output");
    add_fill_gaps_option(sub, options->fill_gaps);
    add_pe_options(sub, options->pe);
    add_pe_oudin_option(sub, options->pe);
    add_snow_options(sub, options->snow, false);
    // Starts from a std::string because two C string pointers cannot be added; each later piece is
    // then appended to a string.
    sub->footer(std::string(kObservedFormatHelp) + kSnowObservedHelp + kCalendarHelp + kPeSourceHelp + kPeOudinHelp
                + kWindowHelp + kEvaluateHelp
                + "Errors: one line on standard error naming the file and line, exit status 2,\n"
                  "nothing on standard output.\n"
                  "Examples: orvalis evaluate gr4j --params 350,0,90,1.7 flows.csv\n"
                  "  orvalis evaluate gr4j --params 350,0,90,1.7 --transform sqrt --warmup 1990-01-01:1990-12-31 \\\n"
                  "    --period 1991-01-01:1995-12-31 flows.csv\n"
                  "  orvalis evaluate gr2m --params 400,0.9 --lat-deg 46.2 --temps 1,2,6,9,14,17,20,19,15,10,5,2 "
                  "monthly.csv");
    sub->callback([options] { run_command(*options); });
}

} // namespace orvalis::cli
