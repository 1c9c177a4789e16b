/*
 * Simulates the flows over the window of a report, or takes flows already simulated, and assembles
 * the content from which the report page is made. A finished calibration is first repacked as such
 * a report, so both kinds of page take the same path. Indexes into the content's columns count
 * from the window's first row: the excluded rows come first, then the evaluation period. The
 * content borrows its columns through pointers, so they must be set before the balances are
 * computed, and the vectors behind them must live until the page is built.
 */
#include "io/report_run.h"

#include "io/dates.h"
#include "io/error.h"
#include "io/state_run.h"
#include "io/text_io.h"
#include "orvalis.h"
#include "report/water_balance.h"

#include <algorithm>
#include <cmath>

namespace orvalis::io {

namespace {

const Instant kEpoch = {1970, 1, 1, 0, 0};

std::string rows_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// Both ends are included, hence the + 1: rows 3 to 5 count as 3 rows.
std::string range_text(const RowDates& dates, std::size_t first, std::size_t last)
{
    return dates.text(first) + " to " + dates.text(last) + " (" + rows_text(last + 1 - first) + ")";
}

// An empty name or "-" stands for standard input and is shown as such; the order of the names is
// kept.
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

// Rows of the model run at a time: the results of one block are held, not
// those of the whole run.
constexpr std::size_t kBlockRows = std::size_t{1} << 16;

// The run over the rows of the window, in blocks, the model's state
// carried from one to the next: the leading rows left out of the criteria
// first, then the period. Keeps the flows, the states at the start, at the
// split and at the end, and the sums the balances need.
struct WindowRun {
    // One value per row of the window, the excluded rows included.
    std::vector<double> flow;
    // A model fed by the snow routine: the layers' mean liquid water,
    // precipitation and pack, and the pack of each layer (layer k's at
    // k * rows + i), over the rows.
    std::vector<double> liquid, precipitation, mean_pack, packs;
    // The split is the state after the excluded rows and before the evaluation period; with no
    // excluded rows it equals the start.
    std::vector<double> start, split, end;
    // The first sums cover the whole window, the second just the evaluation period, so each goes
    // with its own starting state in a balance.
    report::RunSums whole, period;
};

// Runs the excluded rows and the evaluation period as two stretches of one continuous simulation,
// so the state at their boundary can be kept for the period's own balance.
WindowRun run_window(const RunReport& r)
{
    const ModelInfo& model = *r.model;
    const RunWindow& w = r.window;
    // Shifted to the window's first row, so index 0 here is row w.first() of the series; the
    // offsets used below are relative to the window.
    const double* P = r.series->rainfall.data() + w.first();
    const double* E = r.series->pe.data() + w.first();
    const double* T = model.base ? r.series->temperature.data() + w.first() : nullptr;
    const std::size_t layers = static_cast<std::size_t>(r.snow.layers());
    WindowRun run;
    // The initial state is kept untouched for the balances, and the copy made next is the one the
    // blocks advance.
    run.start = initial_state(model, r.params, r.fill, r.snow.inputs(T), r.step, w.rows(), P);
    std::vector<double> state = run.start;
    run.flow.resize(w.rows());
    if (model.base) {
        for (std::vector<double>* v : {&run.liquid, &run.precipitation, &run.mean_pack})
            v->resize(w.rows());
        run.packs.resize(w.rows() * layers);
    }
    // One result object serves every block, so what the report needs is copied out of it before
    // the next block runs.
    StateRunResults block;
    // The exchange a balance sums: the one the model computes (GR4J, GR2M)
    // or the one each step actually made (GR5J, GR6J); GR1A has neither,
    // nor an effective rainfall.
    const auto data_of = [](const std::vector<double>* column) { return column ? column->data() : nullptr; };
    // Runs the rows from (included) to to (excluded). A stretch of 100000 rows takes two blocks,
    // of 65536 and 34464 rows; an empty stretch runs nothing and leaves the state as it was. A
    // null period leaves the rows out of the period's sums.
    const auto run_rows = [&](std::size_t from, std::size_t to, report::RunSums* period) {
        for (std::size_t at = from; at < to; at += kBlockRows) {
            const std::size_t m = std::min(kBlockRows, to - at);
            run_from_state_into(model, m, P + at, E + at, r.step, r.params, state, "--fill", &block,
                                r.snow.inputs(T ? T + at : nullptr, model.base != nullptr));
            const std::vector<double>& flow = block.flow();
            const std::vector<double>* exchange = block.column(model, "exchange");
            if (exchange == nullptr)
                exchange = block.column(model, "actual_exchange");
            // A column the model does not have becomes a null pointer here, and the sums receive
            // that in place of data.
            const double* F = data_of(exchange);
            const double* Pr = data_of(block.column(model, "effective_rainfall"));
            std::copy(flow.begin(), flow.end(), run.flow.begin() + static_cast<std::ptrdiff_t>(at));
            if (model.base) {
                const auto keep = [&](const char* name, std::vector<double>& into) {
                    const std::vector<double>& column = *block.column(model, name);
                    std::copy(column.begin(), column.end(), into.begin() + static_cast<std::ptrdiff_t>(at));
                };
                keep("liquid_water", run.liquid);
                keep("precipitation", run.precipitation);
                keep("snowpack", run.mean_pack);
                // The layers lie m values apart in the block but w.rows() apart in the whole run,
                // so each is copied separately. With 100000 rows, the second block (at = 65536, m
                // = 34464) has layer 1 at 34464, which goes to 165536 in the run.
                for (std::size_t k = 0; k < layers; ++k)
                    std::copy(block.packs.begin() + static_cast<std::ptrdiff_t>(k * m),
                              block.packs.begin() + static_cast<std::ptrdiff_t>((k + 1) * m),
                              run.packs.begin() + static_cast<std::ptrdiff_t>(k * w.rows() + at));
            }
            run.whole.add(m, flow.data(), F, Pr);
            if (period)
                period->add(m, flow.data(), F, Pr);
        }
    };
    // The split state must be taken between the two calls, because the second one goes on to
    // advance the same state. Starting a new block at the boundary also keeps the excluded rows
    // out of the period's sums.
    const std::size_t excluded = w.excluded();
    run_rows(0, excluded, nullptr);
    run.split = state;
    run_rows(excluded, w.rows(), &run.period);
    run.end = state;
    return run;
}

// The layers' mean pack of the snow state that follows the base model's
// state, summed in layer order as the run's mean pack is.
double mean_pack(const ModelInfo& model, const std::vector<double>& state, int layers)
{
    // The packs are the first values after the base model's own state, one for each layer.
    const double* pack = state.data() + model.base->state_length;
    double sum = 0.0;
    for (int k = 0; k < layers; ++k)
        sum += pack[k];
    return sum / layers;
}

// The two states must bracket exactly the n rows that P, E and the sums cover. For a model fed by
// the snow routine the caller passes the base model, with the liquid water as P. GR1A needs no end
// state. The default branch takes GR2M and any code without a case, so a new model needs its own
// case here.
report::WaterBalance balance_of(const ModelInfo& model, std::size_t n, const double* P, const double* E,
                                const std::vector<double>& start, const std::vector<double>& end,
                                const report::RunSums& sums)
{
    switch (model.code) {
    case ORVALIS_MODEL_GR4J: return report::gr4j_water_balance(n, P, E, start.data(), end.data(), sums);
    case ORVALIS_MODEL_GR5J: return report::gr5j_water_balance(n, P, E, start.data(), end.data(), sums);
    case ORVALIS_MODEL_GR6J: return report::gr6j_water_balance(n, P, E, start.data(), end.data(), sums);
    case ORVALIS_MODEL_GR1A: return report::gr1a_water_balance(n, P, E, start.data(), sums);
    default: return report::gr2m_water_balance(n, P, E, start.data(), end.data(), sums);
    }
}

} // namespace

// The two indexes are used when the transform is made of two parts, and the text then names a mean
// over both. Otherwise the transform itself picks the wording, with plain "flows" when it is out
// of range, and a criterion without a name shows as "?".
std::string criterion_in_words(int criterion, int transform)
{
    const char* const flows[ORVALIS_TRANSFORMS] = {"raw flows", "square roots of flows", "log flows",
                                                   "inverse flows"};
    const char* name = orvalis_criterion_name(criterion);
    int first = -1, second = -1;
    if (orvalis_transform_parts(transform, &first, &second) == 2)
        return std::string("the mean of ") + (name ? name : "?") + " on " + flows[first] + " and on " + flows[second];
    return std::string(name ? name : "?") + " on "
           + (transform >= 0 && transform < ORVALIS_TRANSFORMS ? flows[transform] : "flows");
}

std::vector<report::Fact> calibration_facts(const ModelInfo& model, double step, const std::vector<double>& lower,
                                            const std::vector<double>& upper, int criterion, int transform,
                                            const orvalis_calibration_result& result, unsigned long long seed)
{
    // Copies, so that the default bounds can be filled in when none were given. Emptiness is
    // judged by the lower bounds alone.
    std::vector<double> low = lower, high = upper;
    if (low.empty())
        default_bounds(model, step, low, high);
    std::string bounds;
    for (std::size_t p = 0; p < low.size(); ++p)
        bounds += (p ? ", X" : "X") + std::to_string(p + 1) + " " + format_number(low[p]) + " to "
                  + format_number(high[p]);
    // RMSE is an error, so a smaller value is better, while the other criteria are described as
    // maximised. A value that is not finite is replaced by the reason it is undefined, so the page
    // shows no bare NaN or infinity.
    return {
        {"criterion", criterion_in_words(criterion, transform) + ", "
                          + (criterion == ORVALIS_RMSE ? "minimised" : "maximised")},
        {"value", std::isfinite(result.score.value)
                      ? format_number(result.score.value)
                      : std::string("undefined: ") + orvalis_undefined_reason(result.score.reason)},
        {"model runs", std::to_string(result.runs)},
        {"bounds", bounds},
        {"seed", std::to_string(seed)},
    };
}

// The simulated flows of the report and, when the model runs here, the
// water balances of the whole run and of the evaluation period.
struct SnowPanel {
    // Owns the pack columns the report content points at, in the layout of the run: layer k's
    // value for row i is at k * rows + i.
    std::vector<double> mean_pack, packs;
};

// Expects the rainfall and PE pointers of c to be set to the window's first row already. The flows
// and packs go into the caller's vectors because c keeps pointers to them after this function
// returns.
void simulate_and_balance(const RunReport& r, report::ReportContent& c, std::vector<double>* simulated,
                          SnowPanel* snow)
{
    const ModelInfo& model = *r.model;
    const RunWindow& w = r.window;
    const std::size_t n = w.rows();
    // An empty vector of simulated flows is the signal to run the model here; otherwise the given
    // flows are shown and no balance is made.
    if (r.simulated.empty()) {
        WindowRun run = run_window(r);
        const std::size_t e = w.excluded();
        if (model.base) {
            // The base model's balance on the liquid water it took in, then
            // the packs: the precipitation in, less what the packs hold.
            const ModelInfo& base = *model.base;
            const int layers = r.snow.layers();
            const std::size_t missing = base.code == ORVALIS_MODEL_GR6J ? 3 : 2;
            // Balances the rows from the given offset to the end of the window, so start has to be
            // the state at that offset. With 1095 rows of which 365 are excluded, an offset of 365
            // covers the last 730. The missing and pack values also come from start, which gives
            // each stretch its own opening values.
            const auto balance = [&](std::size_t from, const std::vector<double>& start, const report::RunSums& sums) {
                const report::WaterBalance b = balance_of(base, n - from, run.liquid.data() + from, c.pe + from,
                                                          start, run.end, sums);
                return report::snow_water_balance(b, n - from, run.liquid.data() + from,
                                                  run.precipitation.data() + from, start[missing],
                                                  mean_pack(model, start, layers), mean_pack(model, run.end, layers),
                                                  c.pe + from);
            };
            c.balances.push_back({"whole run", balance(0, run.start, run.whole)});
            // Without excluded rows the evaluation period is the whole run, and a second balance
            // would repeat the first.
            if (e > 0)
                c.balances.push_back({"evaluation period", balance(e, run.split, run.period)});
            // The run's vectors end with this branch, so they are moved to the caller's storage
            // before the content takes pointers to them.
            snow->mean_pack = std::move(run.mean_pack);
            snow->packs = std::move(run.packs);
            c.snow_elevations = r.snow.elevations();
            c.mean_pack = snow->mean_pack.data();
            c.packs = snow->packs.data();
        } else {
            c.balances.push_back({"whole run", balance_of(model, n, c.rainfall, c.pe, run.start, run.end, run.whole)});
            if (e > 0)
                c.balances.push_back({"evaluation period", balance_of(model, n - e, c.rainfall + e, c.pe + e,
                                                                      run.split, run.end, run.period)});
        }
        *simulated = std::move(run.flow);
        // Taken after the move, from the vector that outlives this function.
        c.simulated = simulated->data();
        // A model fed by the snow routine gets the note of its base model, whose stores the
        // balance describes; the sentence on snow is added afterwards. The last alternative of the
        // chain serves GR5J and GR6J.
        const int shown = model.base ? model.base->code : model.code;
        c.balance_note =
            shown == ORVALIS_MODEL_GR4J
                ? "Depths summed over the rows. Actual evaporation is what left the production store "
                  "other than as effective rainfall (interception included). The exchange acts on the "
                  "routing store and on the direct flow, so each step counts it twice; where a loss would "
                  "take either below zero the model takes less, and the residual is minus the loss it "
                  "did not take (otherwise rounding). Unit hydrographs: the water still travelling in them, "
                  "end minus start."
            : shown == ORVALIS_MODEL_GR2M
                ? "Depths summed over the rows. Actual evaporation is what left the production store "
                  "other than as effective rainfall. The exchange acts on the routing store; the "
                  "residual is rounding."
            : shown == ORVALIS_MODEL_GR1A
                ? "Depths summed over the rows. GR1A has no store: what did not flow evaporated."
                : "Depths summed over the rows. Actual evaporation is what left the production store "
                  "other than as effective rainfall. The exchange is what the steps actually took "
                  "or gave (routing store, direct flow and, for GR6J, the exponential store, whose "
                  "change is counted with the routing store's); the residual is rounding. Unit "
                  "hydrographs: the water still travelling in them, end minus start.";
        if (model.base)
            c.balance_note += " Precipitation is the layers' mean, rain and snow, after the elevation gradient; "
                              "the model's rainfall is the liquid water the snow routine gives, and the snowpack "
                              "change is the layers' mean pack, end minus start.";
    } else {
        // These flows are aligned with the rows of the whole series, so they need the same shift
        // as the observed flows to match the window.
        c.simulated = r.simulated.data() + w.first();
        c.balance_note = "The simulated flows were read from a file, not run here: the balance needs the model run "
                         "(give --params with the forcing).";
    }
}

// The table describing the run: its input, model, parameters and rows.
void describe_run(const RunReport& r, report::ReportContent& c)
{
    const ModelInfo& model = *r.model;
    const RowDates& dates = r.series->dates;
    const RunWindow& w = r.window;
    const std::size_t first = w.first();
    const std::size_t n = w.rows();
    std::size_t observed = 0;
    // Counts the evaluation period alone. A negative value or a NaN fails the comparison and is
    // not an observed flow: 3.2, -1, NaN and 0 count as 2.
    for (std::size_t i = w.excluded(); i < n; ++i)
        observed += c.observed[i] >= 0.0 ? 1 : 0;
    // The file's span: its dates increase, so its first and last rows.
    c.subtitle = std::string(model.function) + ", " + dates.text(0) + " to " + dates.text(dates.size() - 1)
                 + ", time step " + format_number(r.step) + " h";
    c.run.push_back({"input", join_names(r.inputs)});
    c.run.push_back({"model", std::string(model.function) + ", time step " + format_number(r.step) + " h"});
    // Parameters and fill fractions describe a model run, so both rows are left out when no
    // parameters were given.
    if (!r.params.empty()) {
        c.run.push_back({"parameters", params_text(model, r.params)});
        c.run.push_back({"start", "fill fractions " + format_number(r.fill[0]) + ", " + format_number(r.fill[1])});
    }
    if (r.snow.given()) {
        std::string layers;
        for (double z : r.snow.elevations())
            layers += (layers.empty() ? "" : ", ") + format_number(z);
        const orvalis_snow_parameters& p = *r.snow.parameters();
        c.run.push_back({"snow layers", layers + " m, reference elevation " + format_number(r.snow.reference())
                                            + " m, precipitation gradient " + format_number(p.precipitation_gradient)
                                            + " per m, lapse rate " + format_number(p.lapse_rate) + " degC per m"});
    }
    c.run.push_back({"rows run", range_text(dates, first, w.period_last)});
    // The first and last rows of the warm-up are looked up just when the window has one.
    c.run.push_back({"warm-up", w.warmup ? range_text(dates, w.warmup_first, w.warmup_last) : "none"});
    c.run.push_back({"evaluation period", range_text(dates, w.period_first, w.period_last) + ", "
                                              + std::to_string(observed) + " with an observed flow"});
}

// Fills the content in the order its parts depend on each other: labels and counts, then the input
// columns, then the flows and balances that read those columns, and last the table of the run.
std::string run_report_page(const RunReport& r)
{
    const ObservedSeries& s = *r.series;
    const RunWindow& w = r.window;
    const std::size_t first = w.first();
    const std::size_t n = w.rows();

    report::ReportContent c;
    c.title = r.title;
    c.observed_label = r.observed_label;
    c.simulated_label = r.simulated_label;
    c.step_hours = r.step;
    c.excluded_rows = w.excluded();
    // Counts the warm-up's own rows, both ends included: rows 10 to 374 give 365.
    c.warmup_rows = w.warmup ? w.warmup_last + 1 - w.warmup_first : 0;
    c.calibrated_criterion = r.calibrated_criterion;
    c.calibrated_transform = r.calibrated_transform;
    c.calibration = r.calibration;

    // The rows of the window, read in place; the months a byte a row, the
    // times computed for the rows drawn.
    std::vector<unsigned char> months(n);
    // A month is 1 to 12 and fits in a byte; the index i counts from the window's first row, as in
    // the other columns.
    for (std::size_t i = 0; i < n; ++i)
        months[i] = static_cast<unsigned char>(instant_at(s.dates.minutes(first + i)).month);
    const std::int64_t epoch = minutes_of(kEpoch);
    c.rows = n;
    c.months = months.data();
    // These pointers look straight into the series, which must stay alive and unchanged until the
    // page is built.
    c.rainfall = s.rainfall.data() + first;
    c.pe = s.pe.data() + first;
    c.observed = s.observed.data() + first;
    // Seconds since the start of 1970: a row dated one day after it is 1440 minutes on and gives
    // 86400. The subtraction is done in whole minutes, before the conversion to double.
    c.time = [&s, first, epoch](std::size_t i) { return static_cast<double>(s.dates.minutes(first + i) - epoch) * 60.0; };

    // Declared at this level because the content points into both until the page has been built.
    std::vector<double> simulated;
    SnowPanel snow;
    simulate_and_balance(r, c, &simulated, &snow);
    describe_run(r, c);
    return report::report_page(c);
}

// The simulated flows of the report are left empty, so the model is run again here with the
// calibrated parameters, over the same window, fill fractions and snow settings as the
// calibration.
std::string calibration_page(const FileProblem& f, const CalibrationSettings& s, const orvalis_calibration_result& r,
                             const std::string& input)
{
    const ModelInfo& model = *s.model;
    RunReport page;
    page.model = &model;
    page.series = &f.series;
    page.window = f.window;
    page.step = s.step;
    // Copies as many values as the model has parameters, so the page lists no others from the
    // result's array.
    page.params.assign(r.params, r.params + model.parameters);
    page.fill = s.fill;
    page.snow = s.snow;
    page.title = std::string(model.function) + " calibration on " + f.series.source;
    page.inputs = {input};
    page.calibrated_criterion = s.criterion;
    page.calibrated_transform = s.transform;
    // The lower and upper bounds may be empty here, in which case the facts show the model's
    // default ones for this step.
    page.calibration = calibration_facts(model, s.step, s.lower, s.upper, s.criterion, s.transform, r, s.seed);
    return run_report_page(page);
}

void write_run_report(const RunReport& r)
{
    // The page is complete before the output is opened, so an error in the run or the balances
    // comes before the output is touched. The commit comes last, after the whole page has been
    // put.
    const std::string page = run_report_page(r);
    OutputFile out(r.output);
    out.put(page);
    out.commit();
}

} // namespace orvalis::io
