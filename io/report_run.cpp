#include "io/report_run.h"

#include "io/dates.h"
#include "io/error.h"
#include "io/state_run.h"
#include "io/text_io.h"
#include "orvalis.h"
#include "report/water_balance.h"

#include <cmath>

namespace orvalis::io {

namespace {

const Instant kEpoch = {1970, 1, 1, 0, 0};

std::string rows_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

std::string range_text(const DatedSeries& s, std::size_t first, std::size_t last)
{
    return s.dates[first] + " to " + s.dates[last] + " (" + rows_text(last + 1 - first) + ")";
}

std::string join_names(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + (n.empty() || n == "-" ? std::string("<stdin>") : n);
    return text;
}

std::string params_text(const ModelInfo& model, const std::vector<double>& params)
{
    std::string text;
    for (std::size_t p = 0; p < params.size(); ++p)
        text += (p ? ", X" : "X") + std::to_string(p + 1) + " " + format_number(params[p]);
    if (model.code == ORVALIS_MODEL_GR4J && params.size() == 4)
        text += " (X4 in steps)";
    return text;
}

// The run over the rows of the window: the leading rows left out of the
// criteria first, then the period, the state at the split kept for the
// period's balance.
struct WindowRun {
    StateRunResults results;
    std::vector<double> start, split, end;
};

void append(StateRunResults& to, const StateRunResults& from)
{
    to.columns.resize(from.columns.size());
    for (std::size_t k = 0; k < from.columns.size(); ++k)
        to.columns[k].insert(to.columns[k].end(), from.columns[k].begin(), from.columns[k].end());
}

WindowRun run_window(const RunReport& r)
{
    const ModelInfo& model = *r.model;
    const RunWindow& w = r.window;
    const double* P = r.series->forcing.columns[0].data() + w.first();
    const double* E = r.series->forcing.columns[1].data() + w.first();
    WindowRun run;
    run.start = initial_state(model, r.params, r.fill);
    std::vector<double> state = run.start;
    const std::size_t excluded = w.excluded();
    if (excluded > 0)
        run.results = run_from_state(model, excluded, P, E, r.step, r.params, state, "--fill");
    run.split = state;
    append(run.results, run_from_state(model, w.rows() - excluded, P + excluded, E + excluded, r.step, r.params, state,
                                       "--fill"));
    run.end = state;
    return run;
}

report::WaterBalance balance_of(const ModelInfo& model, std::size_t from, std::size_t n, const double* P,
                                const double* E, const std::vector<double>& start, const std::vector<double>& end,
                                const StateRunResults& results)
{
    if (model.code == ORVALIS_MODEL_GR1A)
        return report::gr1a_water_balance(n, P + from, E + from, start.data(), results.flow().data() + from);
    const auto f = model.code == ORVALIS_MODEL_GR4J   ? report::gr4j_water_balance
                   : model.code == ORVALIS_MODEL_GR5J ? report::gr5j_water_balance
                   : model.code == ORVALIS_MODEL_GR6J ? report::gr6j_water_balance
                                                      : report::gr2m_water_balance;
    const std::vector<double>* exchange = results.column(model, "exchange");
    if (exchange == nullptr)
        exchange = results.column(model, "actual_exchange");
    return f(n, P + from, E + from, start.data(), end.data(), results.flow().data() + from, exchange->data() + from,
             results.column(model, "effective_rainfall")->data() + from);
}

} // namespace

std::string criterion_in_words(int criterion, int transform)
{
    const char* const flows[ORVALIS_TRANSFORMS] = {"raw flows", "square roots of flows", "log flows",
                                                   "inverse flows"};
    const char* name = orvalis_criterion_name(criterion);
    return std::string(name ? name : "?") + " on "
           + (transform >= 0 && transform < ORVALIS_TRANSFORMS ? flows[transform] : "flows");
}

// The rows of a series the report shows: those of the run window.
std::vector<double> window_rows(const RunWindow& w, const std::vector<double>& v)
{
    const std::size_t first = w.first();
    const std::size_t n = w.rows();
    return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(first),
                               v.begin() + static_cast<std::ptrdiff_t>(first + n));
}

// The simulated flows of the report and, when the model runs here, the
// water balances of the whole run and of the evaluation period.
void simulate_and_balance(const RunReport& r, report::ReportContent& c)
{
    const ModelInfo& model = *r.model;
    const RunWindow& w = r.window;
    const std::size_t n = w.rows();
    if (r.simulated.empty()) {
        const WindowRun run = run_window(r);
        c.simulated = run.results.flow();
        c.balances.push_back({"whole run", balance_of(model, 0, n, c.rainfall.data(), c.pe.data(), run.start, run.end,
                                                      run.results)});
        if (w.excluded() > 0)
            c.balances.push_back({"evaluation period",
                                  balance_of(model, w.excluded(), n - w.excluded(), c.rainfall.data(), c.pe.data(),
                                             run.split, run.end, run.results)});
        c.balance_note =
            model.code == ORVALIS_MODEL_GR4J
                ? "Depths summed over the rows. Actual evaporation is what left the production store "
                  "other than as effective rainfall (interception included). The exchange acts on the "
                  "routing store and on the direct flow, so each step counts it twice; where a loss would "
                  "take either below zero the model takes less, and the residual is minus the loss it "
                  "did not take (otherwise rounding). Unit hydrographs: the water still travelling in them, "
                  "end minus start."
            : model.code == ORVALIS_MODEL_GR2M
                ? "Depths summed over the rows. Actual evaporation is what left the production store "
                  "other than as effective rainfall. The exchange acts on the routing store; the "
                  "residual is rounding."
            : model.code == ORVALIS_MODEL_GR1A
                ? "Depths summed over the rows. GR1A has no store: what did not flow evaporated."
                : "Depths summed over the rows. Actual evaporation is what left the production store "
                  "other than as effective rainfall. The exchange is what the steps actually took "
                  "or gave (routing store, direct flow and, for GR6J, the exponential store, whose "
                  "change is counted with the routing store's); the residual is rounding. Unit "
                  "hydrographs: the water still travelling in them, end minus start.";
    } else {
        c.simulated = window_rows(w, r.simulated);
        c.balance_note = "The simulated flows were read from a file, not run here: the balance needs the model run "
                         "(give --params with the forcing).";
    }
}

// The table describing the run: its input, model, parameters and rows.
void describe_run(const RunReport& r, report::ReportContent& c)
{
    const ModelInfo& model = *r.model;
    const DatedSeries& forcing = r.series->forcing;
    const RunWindow& w = r.window;
    const std::size_t first = w.first();
    const std::size_t n = w.rows();
    std::size_t observed = 0;
    for (std::size_t i = w.excluded(); i < n; ++i)
        observed += c.observed[i] >= 0.0 ? 1 : 0;
    // The file's span: its dates increase, so its first and last rows.
    c.subtitle = std::string(model.function) + ", " + forcing.dates.front() + " to " + forcing.dates.back()
                 + ", time step " + format_number(r.step) + " h";
    c.run.push_back({"input", join_names(r.inputs)});
    c.run.push_back({"model", std::string(model.function) + ", time step " + format_number(r.step) + " h"});
    if (!r.params.empty()) {
        c.run.push_back({"parameters", params_text(model, r.params)});
        c.run.push_back({"start", "fill fractions " + format_number(r.fill[0]) + ", " + format_number(r.fill[1])});
    }
    c.run.push_back({"rows run", range_text(forcing, first, w.period_last)});
    c.run.push_back({"warm-up", w.warmup ? range_text(forcing, w.warmup_first, w.warmup_last) : "none"});
    c.run.push_back({"evaluation period", range_text(forcing, w.period_first, w.period_last) + ", "
                                              + std::to_string(observed) + " with an observed flow"});
}

std::string run_report_page(const RunReport& r)
{
    const DatedSeries& forcing = r.series->forcing;
    const RunWindow& w = r.window;
    const std::size_t first = w.first();
    const std::size_t n = w.rows();

    report::ReportContent c;
    c.title = r.title;
    c.observed_label = r.observed_label;
    c.simulated_label = r.simulated_label;
    c.step_hours = r.step;
    c.excluded_rows = w.excluded();
    c.warmup_rows = w.warmup ? w.warmup_last + 1 - w.warmup_first : 0;
    c.calibrated_criterion = r.calibrated_criterion;
    c.calibrated_transform = r.calibrated_transform;
    c.calibration = r.calibration;

    const std::int64_t epoch = minutes_of(kEpoch);
    for (std::size_t i = first; i < first + n; ++i) {
        const Instant t = instant_of(forcing.dates[i]);
        c.times.push_back(static_cast<double>(minutes_of(t) - epoch) * 60.0);
        c.months.push_back(t.month);
    }
    c.rainfall = window_rows(w, forcing.columns[0]);
    c.pe = window_rows(w, forcing.columns[1]);
    c.observed = window_rows(w, r.series->observed);

    simulate_and_balance(r, c);
    describe_run(r, c);
    return report::report_page(c);
}

void write_run_report(const RunReport& r)
{
    const std::string page = run_report_page(r);
    OutputFile out(r.output);
    out.put(page);
    out.commit();
}

} // namespace orvalis::io
