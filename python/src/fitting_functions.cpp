/*
 * Runs the fitting, criteria, report and state routines for Python. An entry point hands its
 * arguments to a Call, which reads them in the order of the function's description, and takes from
 * it a plan holding the checked settings. It then creates result arrays, releases the interpreter
 * lock around the numerical work and turns a status code into an exception once the lock is held
 * again. Runs that carry a state work on a private copy, advanced in place and returned as the end
 * state, so the caller's start array is not written to.
 */
#include "python/src/fitting_functions.h"

#include "catalog/calibration_problem.h"
#include "catalog/call_plan.h"
#include "catalog/fitting_plan.h"
#include "io/coded_dates.h"
#include "io/error.h"
#include "io/forecast_run.h"
#include "io/report_run.h"
#include "io/run_window.h"
#include "io/series_io.h"
#include "io/snow_inputs.h"
#include "io/text_io.h"
#include "orvalis.h"
#include "python/src/arrays.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace orvalis::python {

namespace {

// The phrases put into refusal texts for Python users, such as the Python ways of raising the cap
// on result sizes.
const ToolboxWording kWording{"math.pi", kRaiseResultCap};

// A refusal of the call plan: types raise TypeError, sizes and values
// ValueError.
void check(const Refusal& refusal)
{
    // A Refusal that tests false means nothing was refused, so the result of a plan function can
    // be passed straight in.
    if (!refusal) return;
    const std::string text = worded_refusal(refusal, kWording);
    if (refusal.kind == Refusal::input_type) throw py::type_error(text);
    throw py::value_error(text);
}

// The inputs of one call, fetched in order (None: an optional input left
// out), then checked by the call plan.
class Call {
public:
    // The values must come in the order of f.inputs, and there must be at least n_inputs of them,
    // since fetch indexes both by the same k. The description is kept by reference and the handles
    // are borrowed, so both have to outlive the Call.
    Call(const FunctionDescription& f, std::initializer_list<py::handle> values)
        : f_(f), values_(values), arrays_(values.size()), inputs_(values.size())
    {
        for (int k = 0; k < f_.n_inputs; ++k) fetch(k);
    }

    const FunctionDescription& description() const { return f_; }
    FittingCall plan() const
    {
        FittingCall call;
        // Throws on a refusal, so a plan that is returned has passed the checks and its fields can
        // be used without testing them again.
        check(plan_fitting_call(f_, inputs_.data(), &call));
        return call;
    }
    const FittingInput& input(int k) const { return inputs_[static_cast<std::size_t>(k)]; }
    const double* values(int k) const { return input(k).values; }

    // A series result of n values shaped like the main series, which sets
    // its size.
    py::array series(std::size_t n, double** data) const
    {
        // Tested before anything is allocated, so a result over the cap costs no memory.
        check(series_within_cap(f_, n));
        const RealArray& shape = arrays_[static_cast<std::size_t>(f_.main_series)];
        // A main series given as 1 x n or n x 1 gets a result of the same form. The size then
        // comes from that shape and not from n, so n has to equal its element count.
        if (shape.ndim == 2) return new_array(shape.shape, data);
        return new_array({n}, data);
    }

private:
    void fetch(int k)
    {
        const std::size_t i = static_cast<std::size_t>(k);
        const py::handle value = values_[i];
        FittingInput& x = inputs_[i];
        x.given = given(value);
        // Leaves the input without values, so callers look at given before using them. A None for
        // a required input goes on to the readers below, which refuse its type.
        if (f_.inputs[k].optional && !x.given) return;
        switch (f_.inputs[k].type) {
        // Text inputs leave here and have no entry read into arrays_; the number fields of x keep
        // their defaults.
        case ElementType::text: x.texts.push_back(text_input(f_.name, k, value)); return;
        case ElementType::texts: x.texts = texts_input(f_.name, k, value); return;
        case ElementType::real:
        // Integer inputs are read as float64 like the real ones; no conversion to an integer takes
        // place here.
        case ElementType::int32: break;
        }
        // Read as float64; a copy of it (another layout or type) held to
        // the cap on result sizes before it is made.
        const ArrayProbe probe = probe_input(f_.name, k, value);
        // This is why the probe and the read are separate calls here, where real_input would join
        // them: a large C-ordered or integer array is refused before its copy is allocated.
        if (probe.needs_copy()) check(copy_within_cap(f_, k, static_cast<long long>(probe.count()), 1));
        RealArray& r = arrays_[i];
        r = read_input(probe);
        x.count = r.count();
        x.vector = r.vector();
        x.scalar = r.scalar();
        // For a Python number this is the address of the number inside arrays_[i]. Resizing
        // arrays_ or copying the Call would leave it pointing at the old element.
        x.values = r.values;
    }

    const FunctionDescription& f_;
    std::vector<py::handle> values_;
    // Holds the references that keep borrowed and converted data alive; the pointers in inputs_
    // depend on it for the whole call.
    std::vector<RealArray> arrays_;
    std::vector<FittingInput> inputs_;
};

// A refusal of the io layer naming the command line's options, naming the
// arguments of orvalis.report instead.
[[noreturn]] void refuse_io(const io::Error& e)
{
    // Drops the two dashes wherever one of these options occurs: "--fill: ..." becomes "fill:
    // ...". The search ends because the replaced text no longer contains the option.
    std::string text = e.what();
    for (const char* option : {"--warmup", "--period", "--fill"})
        for (std::size_t at = text.find(option); at != std::string::npos; at = text.find(option))
            text.replace(at, std::string(option).size(), option + 2);
    throw py::value_error(text);
}

// A warm-up or period of orvalis.report: None, a window text ("none",
// "FIRST:LAST") or a count of steps (count set, the text left empty).
std::string window_text(py::handle value, long long* count)
{
    *count = -1;
    // The count stays -1 for None and for text, which is how report tells a count of steps from
    // the other two forms.
    if (value.is_none()) return "";
    if (py::isinstance<py::str>(value)) return py::cast<std::string>(value);
    *count = py::cast<long long>(value);
    return "";
}

} // namespace

// Checks the arrays through the call plan, places them on dates, settles the window from the
// warm-up and the period, then writes the page and returns its name. Warm-up and period stay
// outside the Call because they may be text or a count.
std::string report(py::handle page_value, py::handle model_value, py::handle step_value, py::handle X_value,
                   py::handle P_value, py::handle E_value, py::handle Qobs_value, py::handle dates_value,
                   py::handle T_value, py::handle Z_value, py::handle Zref_value, py::handle gradient_value,
                   py::handle lapse_value, py::handle warmup_value, py::handle period_value, const std::string& fill,
                   const std::string& title, const std::string& source)
{
    const FunctionDescription& f = REPORT_snow_function;
    // The positions in this list are the indexes used below: 3 is X, 4 to 6 are P, E and Qobs, 7
    // the dates and 8 the temperatures.
    const Call call(f, {page_value, model_value, step_value, X_value, P_value, E_value, Qobs_value, dates_value,
                        T_value, Z_value, Zref_value, gradient_value, lapse_value});
    const FittingCall plan = call.plan();
    const Model& model = *plan.model;
    const std::string page = call.input(0).texts[0];
    const std::string name = f.name;
    if (page.empty() || page == "-")
        throw py::value_error(name + ": Wrong value for input argument #1: A file name expected.");
    const std::size_t n = static_cast<std::size_t>(plan.steps);
    const FittingInput& codes = call.input(7);
    // With 365 steps, either 1 or 365 codes are accepted; a single one stands for the first step.
    if (codes.count != 1 && codes.count != n)
        throw py::value_error(name + ": Wrong size for input argument #8: A date code per step (" + std::to_string(n)
                              + ") or the first step's expected.");
    long long warmup_count = -1, period_count = -1;
    std::string warmup = window_text(warmup_value, &warmup_count);
    const std::string period = window_text(period_value, &period_count);

    io::RunReport r;
    io::ObservedSeries series;
    // Errors of the io layer are reworded by the handler below. The value errors thrown inside the
    // block are of another type and pass it unchanged.
    try {
        series = io::series_of_arrays(source, io::coded_dates(codes.values, codes.count, n, plan.step, "dates"),
                                      call.values(4), call.values(5), call.values(6));
        // A count is turned into a window text first, as choose_window takes the warm-up in that
        // form. With 10 steps, 0 to 9 are accepted, which leaves at least one step to run.
        if (warmup_count >= 0) {
            if (warmup_count > static_cast<long long>(n) - 1)
                throw py::value_error("warmup: a whole number of steps from 0 to " + std::to_string(n - 1)
                                      + " expected, got " + std::to_string(warmup_count));
            warmup = io::leading_rows_window(series.dates, static_cast<std::size_t>(warmup_count));
        }
        r.window = io::choose_window(series.dates, name, warmup, period, plan.step);
        // A period count can be applied only once the window is chosen, since the room for it
        // depends on where the warm-up ends.
        if (period_count >= 0) {
            const std::size_t room = io::period_room(r.window);
            if (period_count < 1 || period_count > static_cast<long long>(room))
                throw py::value_error("period: a whole number of steps from 1 to " + std::to_string(room)
                                      + " expected (the steps after the warm-up), got "
                                      + std::to_string(period_count));
            r.window = io::with_period_rows(r.window, static_cast<std::size_t>(period_count));
        }
        // The option is named as on the command line in case the text is refused; refuse_io then
        // takes the dashes off.
        r.fill = io::parse_number_list(fill, 2, "--fill", "S,R");
    } catch (const io::Error& e) {
        refuse_io(e);
    }
    // A model with a base is fed by the snow routine and needs temperatures and layers. For the
    // other models both stay empty and the temperature input is not read.
    if (model.base) {
        series.temperature.assign(call.values(8), call.values(8) + n);
        r.snow = io::snow_layout_of(snow_layers_of(f, &call.input(0)));
    }
    r.model = &model;
    // The report holds pointers to the model and to the local series, so both have to stay in
    // place until write_run_report returns.
    r.series = &series;
    r.step = plan.step;
    r.params.assign(call.values(3), call.values(3) + model.parameters);
    r.title = !title.empty() ? title : std::string(model.function) + " run on " + source;
    r.inputs = {source};
    r.output = page;
    // Declared after call, so it is destroyed first: the lock is held again when call drops its
    // references to Python objects. Up to then nothing here may touch a Python object.
    py::gil_scoped_release release;
    try {
        // The page is refused, as on the command line, when it is the file
        // source names (the series' own file).
        io::refuse_overwriting({{"", page}}, {{"source", source}});
        io::write_run_report(r);
    } catch (const io::Error& e) {
        // The lock is taken back before the Python exception is made, as the release above is
        // still in force in this handler.
        py::gil_scoped_acquire acquire;
        throw py::value_error(name + ": " + e.what() + ".");
    }
    return page;
}

// Scores sim against obs after the warm-up and returns three results with one entry per criterion:
// the values, a table of components and the texts saying why a score is undefined.
py::tuple criteria(py::handle sim_value, py::handle obs_value, py::handle names_value, py::handle transform_value,
                   py::handle warmup_value)
{
    const Call call(CRITERIA_function, {sim_value, obs_value, names_value, transform_value, warmup_value});
    const FittingCall plan = call.plan();
    const int n = plan.steps;
    const int warmup = plan.warmup;
    const double* sim = call.values(0);
    const double* obs = call.values(1);

    const std::size_t count = plan.criteria.size();
    std::vector<orvalis_score> scores(count);
    {
        py::gil_scoped_release release;
        for (std::size_t i = 0; i < count; ++i) {
            // The warm-up is skipped by moving both pointers and shortening the length: with n =
            // 10 and a warm-up of 3, seven steps are scored from sim + 3. Empty series are passed
            // as null, so no offset is added to their pointers.
            const int status = orvalis_criterion(plan.criteria[i], plan.transform, n - warmup,
                                                 n > 0 ? sim + warmup : nullptr, n > 0 ? obs + warmup : nullptr,
                                                 &scores[i]);
            // The inputs have passed the plan by now, so a failing status is reported as an
            // internal error. The lock is needed again because check throws out of the released
            // block.
            if (status != ORVALIS_OK) {
                py::gil_scoped_acquire acquire;
                check(internal_error(call.description(), status));
            }
        }
    }
    double* values = nullptr;
    py::array value_array = new_array({count}, &values);
    double* comp = nullptr;
    py::array comp_array = new_array({count, 5}, &comp);
    py::list reasons;
    for (std::size_t i = 0; i < count; ++i) {
        const orvalis_score& s = scores[i];
        values[i] = s.value;
        const double row[5] = {s.r, s.alpha, s.beta, s.gamma, static_cast<double>(s.steps)};
        // The table is column-major with a row per criterion: for 2 criteria, the gamma of the
        // second (i = 1, j = 3) is element 7.
        for (std::size_t j = 0; j < 5; ++j) comp[i + j * count] = row[j];
        reasons.append(py::str(orvalis_undefined_reason(s.reason)));
    }
    return py::make_tuple(value_array, comp_array, reasons);
}

// Builds one calibration problem over the whole series, searches for the parameters, then runs the
// model once more with the best ones. Returns the parameters, the score, the number of runs and
// the flows of that last run.
py::tuple calibrate(py::handle model_value, py::handle step_value, py::handle P_value, py::handle E_value,
                    py::handle Qobs_value, py::handle warmup_value, py::handle criterion_value,
                    py::handle transform_value, py::handle fill_value, py::handle seed_value,
                    py::handle max_runs_value, py::handle lower_value, py::handle upper_value,
                    py::handle T_value, py::handle Z_value, py::handle Zref_value, py::handle gradient_value,
                    py::handle lapse_value)
{
    const Call call(CALIBRATE_search_function,
                    {model_value, step_value, P_value, E_value, Qobs_value, warmup_value, criterion_value,
                     transform_value, fill_value, seed_value, max_runs_value, lower_value, upper_value, T_value,
                     Z_value, Zref_value, gradient_value, lapse_value});
    const FittingCall plan = call.plan();
    const Model& model = *plan.model;
    const int n = plan.steps;

    orvalis_calibration problem =
        whole_series_calibration(model, plan.step, n, call.values(2), call.values(3), call.values(4), plan.fill,
                                 plan.warmup, plan.criterion, plan.transform);
    // Bounds not given are the model's defaults for the step.
    problem.lower = call.input(11).given ? call.values(11) : nullptr;
    // As for the lower bounds, null stands for the defaults; the two sides are independent, so one
    // may be given without the other.
    problem.upper = call.input(12).given ? call.values(12) : nullptr;
    problem.seed = plan.seed;
    problem.max_runs = plan.max_runs;
    // A model fed by the snow routine: the temperatures and the layers.
    const orvalis_snow_parameters snow = snow_layers_of(call.description(), &call.input(0));
    // The problem keeps a pointer to the local snow, which therefore has to outlive both the
    // search and the run that follows.
    if (model.base) {
        problem.T = call.values(13);
        problem.snow = &snow;
    }
    // Asked before the search and before any result array is made, so a problem with nothing to
    // fit fails without work.
    check(nothing_to_fit_refusal(call.description(), problem, 0));

    double* Q = nullptr;
    // Created ahead of the search, so that a refusal by the cap comes before the long computation
    // and not after it. Its elements are NaN until the calibrated run writes them.
    py::array Q_array = call.series(static_cast<std::size_t>(n), &Q);
    orvalis_calibration_result result{};
    int status;
    {
        py::gil_scoped_release release;
        // Scratch space of one double per step for the search. It is plain C++ memory, so it can
        // be allocated while the lock is released.
        std::vector<double> work(static_cast<std::size_t>(n));
        status = orvalis_calibrate(&problem, work.data(), &result);
        // The flows of the calibrated run, over the whole series.
        if (status == ORVALIS_OK) status = calibrated_flows(model, problem, result.params, Q);
    }
    // Covers both calls above: status is that of the search if it failed, otherwise that of the
    // final run. The arrays already created are dropped when this throws.
    check(calibration_refusal(call.description(), model, status));

    double* X = nullptr;
    py::array X_array = new_array({static_cast<std::size_t>(model.parameters)}, &X);
    for (int p = 0; p < model.parameters; ++p) X[p] = result.params[p];
    return py::make_tuple(X_array, result.score.value, result.runs, Q_array);
}

// Runs a model from a given or default state and returns its output series followed by the state
// at the end, which can serve as the start of a next run. The caller's start array is copied, not
// changed.
py::tuple state_run(const char* function, py::handle step_value, py::handle X_value, py::handle P_value,
                    py::handle E_value, py::handle start_value)
{
    const FunctionDescription* named = state_function_named(function);
    // pybind11 turns std::invalid_argument into a ValueError.
    if (named == nullptr) throw std::invalid_argument(std::string("no state function ") + function);
    const FunctionDescription& f = *named;
    const Call call(f, {step_value, X_value, P_value, E_value, start_value});
    const FittingCall plan = call.plan();
    const Model& model = *plan.model;
    const double* X = call.values(1);

    // The state the run starts from: a copy of the one given, or the one
    // the fill fractions give.
    const std::size_t length = static_cast<std::size_t>(model.state_length);
    std::vector<double> state(length);
    const FittingInput& start = call.input(4);
    // Null asks starting_state for the state made from the fill fractions.
    const double* start_values = start.given ? start.values : nullptr;
    check(start_state_refusal(f, starting_state(model, X, start_values, start.count, state.data())));

    // A run of no step checks the time step, the parameters and the state
    // (on a copy) before any result is created.
    std::vector<double> probe = state;
    // The entries stay null through the check run of no step, which has no output to write.
    double* series[kMaxColumns] = {};
    int status = model.run(0, plan.step, X, nullptr, nullptr, probe.data(), series);
    const std::size_t columns = static_cast<std::size_t>(model.columns);
    // One place per output column and a last one for the end state: a model with 3 columns returns
    // a tuple of 4.
    py::tuple out(columns + 1);
    // When the check run failed, no series is created and the refusal further down throws with
    // that status.
    if (status == ORVALIS_OK) {
        const std::size_t n = static_cast<std::size_t>(plan.steps);
        // The tuple holds the reference that keeps an array alive while series[r] is a bare
        // pointer into it.
        for (std::size_t r = 0; r < columns; ++r) out[r] = call.series(n, &series[r]);
        const double* P = call.values(2);
        const double* E = call.values(3);
        py::gil_scoped_release release;
        // Advances state in place, so after this call it is the end state.
        status = model.run(plan.steps, plan.step, X, P, E, state.data(), series);
    }
    // Given probe and not state, because the run may have changed state by the time it is refused.
    check(state_run_refusal(f, model, status, plan.step, X, probe.data()));
    double* end_state = nullptr;
    out[columns] = new_array({length}, &end_state);
    for (std::size_t i = 0; i < length; ++i) end_state[i] = state[i];
    return out;
}

// The counterpart of state_run for models fed by the snow routine. It returns in addition a table
// of the snow packs, placed between the series and the end state, and checks its start state
// without a run of no step.
py::tuple snow_state_run(const char* function, py::handle step_value, py::handle X_value, py::handle Z_value,
                         py::handle Zref_value, py::handle P_value, py::handle E_value, py::handle T_value,
                         py::handle start_value, py::handle gradient_value, py::handle lapse_value)
{
    const FunctionDescription* named = snow_state_function_named(function);
    if (named == nullptr) throw std::invalid_argument(std::string("no state function ") + function);
    const FunctionDescription& f = *named;
    const Call call(f, {step_value, X_value, Z_value, Zref_value, P_value, E_value, T_value, start_value,
                        gradient_value, lapse_value});
    const FittingCall plan = call.plan();
    const Model& model = *plan.model;
    const double* X = call.values(1);
    const orvalis_snow_parameters snow = snow_layers_of(f, &call.input(0));
    const std::size_t n = static_cast<std::size_t>(plan.steps);
    const std::size_t layers = static_cast<std::size_t>(snow.layers);
    const double* P = call.values(4);
    const double* E = call.values(5);
    const double* T = call.values(6);

    std::vector<double> state;
    // This call gives state its size as well as its values, so the length can be read only
    // afterwards.
    check(snow_model_start_state(f, plan, &call.input(0), snow, state));
    const std::size_t length = state.size();

    const std::size_t columns = static_cast<std::size_t>(model.columns);
    py::tuple out(columns + 2);
    double* series[kMaxColumns] = {};
    // The arrays start as NaN, so whatever a run that stops part way leaves unwritten reads as
    // missing.
    for (std::size_t r = 0; r < columns; ++r) out[r] = call.series(n, &series[r]);
    // The pack table has a row per step and a column per layer, so it can exceed the cap where the
    // series do not: 10000 steps with 5 layers make 50000 elements.
    check(result_within_cap(f, static_cast<int>(columns), static_cast<long long>(n), snow.layers));
    double* packs = nullptr;
    py::array packs_array = new_array({n, layers}, &packs);
    int status;
    {
        py::gil_scoped_release release;
        // Updates state in place and writes the series and the packs through bare pointers; out
        // and packs_array keep that memory alive meanwhile.
        status = orvalis_snow_model_run(model.code, plan.steps, plan.step, X, &snow, P, E, T, state.data(), series,
                                        packs);
    }
    // The state was checked above: a state refused now left its domain part
    // way, and the results are missing from there on.
    if (status != ORVALIS_E_STATE) check(snow_model_refusal(f, model, status));
    out[columns] = packs_array;
    double* end_state = nullptr;
    // The end state comes last, after the packs at index columns.
    out[columns + 1] = new_array({length}, &end_state);
    for (std::size_t i = 0; i < length; ++i) end_state[i] = state[i];
    return out;
}

// Computes one value per temperature, in an array shaped like the main series of the description.
// Latitude and start come from the plan, where they are already checked.
py::array pe_oudin(py::handle lat_value, py::handle T_value, py::handle start_value)
{
    const Call call(PEOUDIN_function, {lat_value, T_value, start_value});
    const FittingCall plan = call.plan();
    double* pe = nullptr;
    py::array pe_array = call.series(static_cast<std::size_t>(plan.steps), &pe);
    int status;
    {
        const double* T = call.values(1);
        py::gil_scoped_release release;
        status = orvalis_pe_oudin(plan.steps, plan.latitude, plan.start, T, pe);
    }
    // Outside the block above, so the lock is held again when this throws.
    check(pe_oudin_refusal(call.description(), status));
    return pe_array;
}

// Runs the snow routine alone and returns the liquid water per step, the packs per step and layer,
// and the end state. The start input may be a whole state or just thresholds, told apart by its
// length.
py::tuple snow(py::handle C1_value, py::handle C2_value, py::handle Z_value, py::handle Zref_value, py::handle P_value,
               py::handle T_value, py::handle step_value, py::handle start_value, py::handle gradient_value,
               py::handle lapse_value)
{
    const Call call(SNOW_function, {C1_value, C2_value, Z_value, Zref_value, P_value, T_value, step_value,
                                    start_value, gradient_value, lapse_value});
    const FittingCall plan = call.plan();
    const FunctionDescription& f = call.description();
    const orvalis_snow_parameters p = snow_parameters(&call.input(0));
    const std::size_t n = static_cast<std::size_t>(plan.steps);
    const std::size_t layers = static_cast<std::size_t>(p.layers);

    // The state the run starts from: a copy of the one given, the
    // thresholds given, or the thresholds of the series.
    std::vector<double> state(3 * layers);
    // A whole state has three values per layer: with 5 layers, 15 values are a state and 5 are
    // thresholds. The flag is passed on for the refusal of the start state.
    const bool thresholds = call.input(7).given && call.input(7).count == layers;
    check(snow_refusal(f, snow_start_state(p, plan, &call.input(0), state.data()), thresholds));
    std::vector<double> probe = state;
    // A run of no step has the parameters and the start state checked before results are created.
    // It works on probe, so state is untouched for the real run.
    check(snow_refusal(f, orvalis_snow_run(0, plan.step, &p, nullptr, nullptr, probe.data(), nullptr, nullptr), false));

    double* liquid = nullptr;
    py::array liquid_array = call.series(n, &liquid);
    // The packs need a check of their own, as series tested just n elements and this table has n
    // times the number of layers.
    check(result_within_cap(f, 1, static_cast<long long>(n), p.layers));
    double* packs = nullptr;
    py::array packs_array = new_array({n, layers}, &packs);
    int status;
    {
        const double* P = call.values(4);
        const double* T = call.values(5);
        py::gil_scoped_release release;
        // From here on state is the end state, which is copied into a new array once the status
        // has been checked.
        status = orvalis_snow_run(plan.steps, plan.step, &p, P, T, state.data(), liquid, packs);
    }
    check(snow_refusal(f, status, false));
    double* end_state = nullptr;
    py::array state_array = new_array({state.size()}, &end_state);
    for (std::size_t i = 0; i < state.size(); ++i) end_state[i] = state[i];
    return py::make_tuple(liquid_array, packs_array, state_array);
}

} // namespace orvalis::python
