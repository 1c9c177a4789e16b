// The steps of 'orvalis calibrate' for one file (cli/calibrate_command.cpp),
// from the command line's own routines: the options checked, the series
// read, the window chosen, at least two observed flows in the period, one
// calibration, the JSON line. The reading of --bounds is that of the
// command line too.
#include "python/src/calibrate_file.h"

#include "catalog/catalog.h"
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/json_values.h"
#include "cli/model_codes.h"
#include "cli/observed_series.h"
#include "cli/run_window.h"
#include "orvalis.h"

#include <cmath>
#include <vector>

namespace orvalis::cli {

// The one routine of the command line's simulation subcommands that the
// PE sources call: the description of a function this build provides.
const FunctionSpec& required_function(const char* name)
{
    const FunctionSpec* f = function_by_name(name);
    if (!f)
        throw Failure(std::string("this build provides no function ") + name, kExitOutputFailed);
    return *f;
}

} // namespace orvalis::cli

namespace orvalis::python {

namespace {

using cli::Failure;

// Messages name the file as read; they name it as given.
std::string renamed(const std::string& message, const std::string& path, const std::string& name)
{
    if (path != name && message.compare(0, path.size() + 1, path + ":") == 0)
        return name + message.substr(path.size());
    return message;
}

// --bounds lo:hi,... : one pair per parameter, worded as the command line
// words its refusals.
void parse_bounds(const std::string& text, const cli::ModelInfo& model, std::vector<double>& lower,
                  std::vector<double>& upper)
{
    const std::string expected = std::to_string(model.parameters) + " pairs lo:hi for " + model.param_names;
    std::vector<std::string> pairs;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        pairs.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (pairs.size() != static_cast<std::size_t>(model.parameters))
        throw Failure("--bounds: expected " + expected + ", got " + std::to_string(pairs.size()) + " pairs");
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const std::size_t colon = pairs[p].find(':');
        if (colon == std::string::npos)
            throw Failure("--bounds: '" + pairs[p] + "' is not a pair lo:hi (expected " + expected + ")");
        const std::string name = "X" + std::to_string(p + 1);
        const double lo =
            cli::parse_number_list(pairs[p].substr(0, colon), 1, "--bounds", "a lower bound of " + name)[0];
        const double hi =
            cli::parse_number_list(pairs[p].substr(colon + 1), 1, "--bounds", "an upper bound of " + name)[0];
        if (lo > hi)
            throw Failure("--bounds: the lower bound of " + name + ", " + cli::format_number(lo)
                          + ", is above its upper bound " + cli::format_number(hi));
        lower.push_back(lo);
        upper.push_back(hi);
    }
}

std::string calibrate_read(const std::string& path, const std::string& name, const FileCalibration& o)
{
    const cli::ModelInfo& model = cli::model_info(o.model);
    const double step = o.step_given ? o.step : model.default_step;
    const std::vector<double> fill = cli::parse_number_list(o.fill, 2, "--fill", "S,R");
    const int criterion = cli::criterion_code(o.criterion);
    const int transform = cli::transform_code(o.transform);
    std::vector<double> lower, upper;
    if (!o.bounds.empty())
        parse_bounds(o.bounds, model, lower, upper);
    cli::check_window_option(o.warmup, "--warmup", true);
    cli::check_window_option(o.period, "--period", false);
    cli::check_model_step(model, step);
    if (o.max_runs < 0)
        throw Failure("--max-runs: a positive number of model runs expected");
    if (path.empty() || path == "-")
        throw Failure("FILE: a file expected, not standard input");

    cli::ObservedSeries series;
    cli::RunWindow w;
    try {
        series = cli::read_observed_series(path, cli::PeOptions{}, step);
        w = cli::choose_window(series.forcing, o.warmup, o.period, step);
    } catch (const Failure& e) {
        // Every message names the file.
        const std::string text = e.what();
        if (text.compare(0, path.size() + 1, path + ":") == 0)
            throw;
        throw Failure(path + ": " + text, e.status);
    }
    const auto rows = [&](const std::vector<double>& v) {
        return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(w.first()),
                                   v.begin() + static_cast<std::ptrdiff_t>(w.period_last + 1));
    };
    const std::vector<double> P = rows(series.forcing.columns[0]);
    const std::vector<double> E = rows(series.forcing.columns[1]);
    const std::vector<double> Qobs = rows(series.observed);
    int observed = 0;
    for (std::size_t i = w.excluded(); i < Qobs.size(); ++i)
        observed += std::isfinite(Qobs[i]) ? 1 : 0;
    if (observed < 2)
        throw Failure(series.forcing.source + ": the period " + series.forcing.dates[w.period_first] + ":"
                      + series.forcing.dates[w.period_last] + " holds " + std::to_string(observed)
                      + " observed flows; calibration needs 2 or more");

    orvalis_calibration pb{};
    pb.model = model.code;
    pb.step = step;
    pb.n = static_cast<int>(P.size());
    pb.P = P.data();
    pb.E = E.data();
    pb.Qobs = Qobs.data();
    pb.fill[0] = fill[0];
    pb.fill[1] = fill[1];
    pb.warmup = static_cast<int>(w.excluded());
    pb.end = pb.n;
    pb.criterion = criterion;
    pb.transform = transform;
    pb.lower = lower.empty() ? nullptr : lower.data();
    pb.upper = upper.empty() ? nullptr : upper.data();
    pb.seed = o.seed;
    pb.max_runs = o.max_runs;
    // One problem through the batch routine, as the command line calls it.
    orvalis_calibration_result r{};
    const int status = orvalis_calibrate_many(1, &pb, &r, 1);
    if (status != ORVALIS_OK)
        throw Failure(std::string("calibration: ") + orvalis_status_message(status));
    if (r.status != ORVALIS_OK)
        throw Failure(series.forcing.source + ": calibration refused: " + orvalis_status_message(r.status),
                      r.status == ORVALIS_E_MEMORY ? cli::kExitOutputFailed : cli::kExitBadInput);

    cli::Json j = cli::Json::object();
    j["file"] = name;
    j["model"] = model.name;
    j["params"] = cli::number_array(std::vector<double>(r.params, r.params + model.parameters));
    j["criterion"] = orvalis_criterion_name(criterion);
    j["transform"] = orvalis_transform_name(transform);
    j["value"] = cli::number_or_null(r.score.value);
    if (!std::isfinite(r.score.value))
        j["reason"] = orvalis_undefined_reason(r.score.reason);
    j["steps"] = r.score.steps;
    j["runs"] = r.runs;
    j["warmup"] = cli::warmup_json(series.forcing, w);
    j["period"] = cli::period_json(series.forcing, w);
    return cli::json_line(j);
}

} // namespace

std::string calibrate_file(const std::string& path, const std::string& name, const FileCalibration& options)
{
    try {
        return calibrate_read(path, name, options);
    } catch (const Failure& e) {
        throw Failure(renamed(e.what(), path, name), e.status);
    }
}

} // namespace orvalis::python
