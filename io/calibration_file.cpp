/*
 * Carries one calibration from option text to a JSON result. The settings are read first and serve
 * all later steps; read_problem() then loads a series and picks its rows, and problem_of() lays
 * both out as the plain structure the calibration routine takes. result_json() turns what the
 * routine returned into JSON or an Error. That structure holds pointers into the vectors of the
 * settings and the FileProblem, so both must outlive it unchanged.
 */
#include "io/calibration_file.h"

#include "catalog/calibration_problem.h"

#include "io/error.h"
#include "io/series_io.h"

#include <cmath>

namespace orvalis::io {

namespace {

// --bounds lo:hi,... : lower and upper bounds, one pair per parameter.
void parse_bounds(const std::string& text, const ModelInfo& model, std::vector<double>& lower,
                  std::vector<double>& upper)
{
    const std::string expected = std::to_string(model.parameters) + " pairs lo:hi for " + model.param_names;
    std::vector<std::string> pairs;
    std::size_t start = 0;
    // Splits at each comma and keeps empty pieces, so '1:2,' counts as two pairs and is refused
    // for a model of one parameter.
    for (;;) {
        const std::size_t comma = text.find(',', start);
        pairs.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (pairs.size() != static_cast<std::size_t>(model.parameters))
        throw Error("--bounds: expected " + expected + ", got " + std::to_string(pairs.size()) + " pairs");
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const std::size_t colon = pairs[p].find(':');
        if (colon == std::string::npos)
            throw Error("--bounds: '" + pairs[p] + "' is not a pair lo:hi (expected " + expected + ")");
        const std::string name = "X" + std::to_string(p + 1);
        const double lo = parse_number_list(pairs[p].substr(0, colon), 1, "--bounds", "a lower bound of " + name)[0];
        const double hi = parse_number_list(pairs[p].substr(colon + 1), 1, "--bounds", "an upper bound of " + name)[0];
        // Equal bounds pass: only a lower bound strictly above the upper one is refused.
        if (lo > hi)
            throw Error("--bounds: the lower bound of " + name + ", " + format_number(lo)
                          + ", is above its upper bound " + format_number(hi));
        lower.push_back(lo);
        upper.push_back(hi);
    }
}

} // namespace

CalibrationSettings read_calibration_settings(const CalibrationOptions& o)
{
    CalibrationSettings s;
    s.model = &model_info(o.model);
    s.step = o.step_given ? o.step : s.model->default_step;
    s.fill_gaps = o.fill_gaps;
    s.fill = parse_number_list(o.fill, 2, "--fill", "S,R");
    // BIAS judges a run but no calibration maximises it.
    s.criterion = criterion_code(o.criterion, "--criterion", true);
    s.transform = transform_code(o.transform);
    if (!o.bounds.empty())
        parse_bounds(o.bounds, *s.model, s.lower, s.upper);
    check_window_option(o.warmup, "--warmup", true);
    check_window_option(o.period, "--period", false);
    check_model_step(*s.model, s.step);
    // Checked above but kept as text: which rows they select depends on the dates of each file,
    // and choose_window() settles that in read_problem().
    s.warmup = o.warmup;
    s.period = o.period;
    s.seed = o.seed;
    s.max_runs = o.max_runs;
    s.snow = read_snow_layout(*s.model, o.snow);
    return s;
}

FileProblem read_problem(const std::string& file, const PeOptions& pe, const CalibrationSettings& s)
{
    FileProblem f;
    try {
        f.series = read_observed_series(file, pe, s.step, s.fill_gaps, reads_temperature(*s.model, pe.oudin));
        f.window = choose_window(f.series.dates, f.series.source, s.warmup, s.period, s.step);
    } catch (const Error& e) {
        // Every message names the file, also those about the PE options.
        const std::string source = file.empty() || file == "-" ? "<stdin>" : file;
        const std::string text = e.what();
        // A message that already starts with the source goes on as it is: for a.csv, 'a.csv:3:
        // ...' is rethrown, while '--warmup: ...' becomes 'a.csv: --warmup: ...' with its kind
        // kept.
        if (text.compare(0, source.size() + 1, source + ":") == 0)
            throw;
        throw Error(source + ": " + text, e.kind);
    }
    // Nothing to fit: the rule every surface shares.
    const RunWindow& w = f.window;
    // The problem built here only borrows f's rows for the test. The two spans named in the
    // message end on the same row but differ in their start: the period begins at period_first,
    // the run at the window's first row.
    const NothingToFit why = nothing_to_fit(problem_of(f, s));
    if (why)
        throw Error(f.series.source + ": "
                    + nothing_to_fit_text(why,
                                          "the period " + f.series.dates.text(w.period_first) + ":"
                                              + f.series.dates.text(w.period_last),
                                          "the run " + f.series.dates.text(w.first()) + ":"
                                              + f.series.dates.text(w.period_last)));
    return f;
}

orvalis_calibration problem_of(const FileProblem& f, const CalibrationSettings& s)
{
    // Zeroed first, so that fields not set below, such as T for a model without a base, stay null
    // or zero.
    orvalis_calibration pb{};
    pb.model = s.model->code;
    pb.step = s.step;
    // Every series pointer is moved by the same offset, so the series stay aligned and n, warmup
    // and end count from that row. With first = 100, P[5] is rainfall row 105.
    const std::size_t first = f.window.first();
    pb.n = static_cast<int>(f.window.rows());
    pb.P = f.series.rainfall.data() + first;
    pb.E = f.series.pe.data() + first;
    pb.Qobs = f.series.observed.data() + first;
    pb.fill[0] = s.fill[0];
    pb.fill[1] = s.fill[1];
    pb.warmup = static_cast<int>(f.window.excluded());
    pb.end = pb.n;
    pb.criterion = s.criterion;
    pb.transform = s.transform;
    // data() of an empty vector need not be null, so bounds not given are passed as an explicit
    // null.
    pb.lower = s.lower.empty() ? nullptr : s.lower.data();
    pb.upper = s.upper.empty() ? nullptr : s.upper.data();
    pb.seed = s.seed;
    pb.max_runs = s.max_runs;
    if (s.model->base) {
        pb.T = f.series.temperature.data() + first;
        pb.snow = s.snow.parameters();
    }
    return pb;
}

Json result_json(const FileProblem& f, const CalibrationSettings& s, const orvalis_calibration_result& r)
{
    // Running out of memory is classed as a failure of the output; every other refusal counts as
    // bad input.
    if (r.status != ORVALIS_OK)
        throw Error(f.series.source + ": calibration refused: " + orvalis_status_message(r.status),
                      r.status == ORVALIS_E_MEMORY ? Error::output_failed : Error::bad_input);
    const ModelInfo& model = *s.model;
    Json j = Json::object();
    j["file"] = f.series.source;
    j["model"] = model.name;
    j["params"] = number_array(std::vector<double>(r.params, r.params + model.parameters));
    j["criterion"] = orvalis_criterion_name(s.criterion);
    j["transform"] = orvalis_transform_name(s.transform);
    j["value"] = number_or_null(r.score.value);
    if (!std::isfinite(r.score.value))
        j["reason"] = orvalis_undefined_reason(r.score.reason);
    j["steps"] = r.score.steps;
    j["runs"] = r.runs;
    j["warmup"] = warmup_json(f.series.dates, f.window);
    j["period"] = period_json(f.series.dates, f.window);
    if (s.fill_gaps)
        j["filled"] = filled_json(f.series.filled_steps, f.series.filled_gaps);
    if (const char* why = criterion_warning(s.criterion, s.transform))
        j["warning"] = why;
    return j;
}

} // namespace orvalis::io
