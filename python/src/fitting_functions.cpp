#include "python/src/fitting_functions.h"

#include "catalog/calibration_problem.h"
#include "catalog/fitting_checks.h"
#include "catalog/result_cap.h"
#include "orvalis.h"
#include "python/src/arrays.h"

#include <cmath>
#include <string>
#include <vector>

namespace orvalis::python {

namespace {

// Sizes and values refused raise ValueError.
struct ValueRefusal {
    [[noreturn]] static void refuse(const std::string& text) { throw py::value_error(text); }
    static constexpr const char* raise_result_cap = kRaiseResultCap;
};

// The checks of one call, worded with the function's name.
struct Checks : FittingChecks<ValueRefusal> {
    using FittingChecks::FittingChecks;

    // Input k read as float64; a copy of it (another layout or type) held
    // to the cap on result sizes before it is made.
    RealArray real(int k, py::handle value) const
    {
        const ArrayProbe probe = probe_input(name(), k, value);
        const long long count = static_cast<long long>(probe.count());
        if (probe.needs_copy() && !within_result_cap(count, 1))
            ValueRefusal::refuse(over_cap_refusal(name(), k + 1, "a copy of the input", count, 1, kRaiseResultCap));
        return read_input(probe);
    }

    // A transform's name, none when left out.
    int transform_code(int k, py::handle value) const
    {
        if (!given(value)) return ORVALIS_TRANSFORM_NONE;
        return FittingChecks::transform_code(k, text_input(name(), k, value));
    }
    // A series the routines can count (an int of steps).
    void countable(int k, const RealArray& r) const
    {
        if (r.count() > 2147483647u)
            value_refusal("%s: Wrong size for input argument #%d: A vector of fewer than 2^31 elements expected.",
                          name(), k + 1);
    }
};

// A series result of n values shaped like the rainfall series, input #3,
// which sets its size.
py::array series_like(const Checks& call, const RealArray& shape, std::size_t n, double** data)
{
    call.result_within_cap(2, n, 1);
    if (shape.ndim == 2) return new_array(shape.shape, data);
    return new_array({n}, data);
}

} // namespace

py::tuple criteria(py::handle sim_value, py::handle obs_value, py::handle names_value, py::handle transform_value,
                   py::handle warmup_value)
{
    const Checks call{"CRITERIA"};
    const RealArray sim = call.real(0, sim_value);
    const RealArray obs = call.real(1, obs_value);
    std::vector<std::string> names = criterion_names(false);
    if (given(names_value)) names = texts_input(call.name(), 2, names_value);
    if (given(transform_value)) text_input(call.name(), 3, transform_value);
    RealArray warmup_input;
    if (given(warmup_value)) warmup_input = call.real(4, warmup_value);

    call.vector(0, sim);
    call.vector_of(1, obs, sim.count());
    if (given(warmup_value)) call.scalar(4, warmup_input);

    std::vector<int> codes;
    for (const std::string& name : names) codes.push_back(call.criterion_code(2, name, false));
    const int transform = call.transform_code(3, transform_value);
    call.countable(0, sim);
    const int n = static_cast<int>(sim.count());
    const int warmup = given(warmup_value) ? call.whole_count(4, warmup_input, 0, n) : 0;

    const std::size_t count = codes.size();
    std::vector<orvalis_score> scores(count);
    {
        py::gil_scoped_release release;
        for (std::size_t i = 0; i < count; ++i) {
            const int status = orvalis_criterion(codes[i], transform, n - warmup,
                                                 n > 0 ? sim.values + warmup : nullptr,
                                                 n > 0 ? obs.values + warmup : nullptr, &scores[i]);
            if (status != ORVALIS_OK) {
                py::gil_scoped_acquire acquire;
                call.internal_error(status);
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
        for (std::size_t j = 0; j < 5; ++j) comp[i + j * count] = row[j];
        reasons.append(py::str(orvalis_undefined_reason(s.reason)));
    }
    return py::make_tuple(value_array, comp_array, reasons);
}

py::tuple calibrate(py::handle model_value, py::handle step_value, py::handle P_value, py::handle E_value,
                    py::handle Qobs_value, py::handle warmup_value, py::handle criterion_value,
                    py::handle transform_value, py::handle fill_value, py::handle seed_value,
                    py::handle max_runs_value, py::handle lower_value, py::handle upper_value)
{
    const Checks call{"CALIBRATE"};
    const std::string model_name = text_input(call.name(), 0, model_value);
    const RealArray step_input = call.real(1, step_value);
    const RealArray P = call.real(2, P_value);
    const RealArray E = call.real(3, E_value);
    const RealArray Qobs = call.real(4, Qobs_value);
    RealArray warmup_input, fill_input, seed_input, max_runs_input;
    if (given(warmup_value)) warmup_input = call.real(5, warmup_value);
    if (given(criterion_value)) text_input(call.name(), 6, criterion_value);
    if (given(transform_value)) text_input(call.name(), 7, transform_value);
    if (given(fill_value)) fill_input = call.real(8, fill_value);
    if (given(seed_value)) seed_input = call.real(9, seed_value);
    if (given(max_runs_value)) max_runs_input = call.real(10, max_runs_value);
    RealArray lower_input, upper_input;
    if (given(lower_value)) lower_input = call.real(11, lower_value);
    if (given(upper_value)) upper_input = call.real(12, upper_value);

    call.scalar(1, step_input);
    call.vector(2, P);
    call.non_empty(2, P);
    call.countable(2, P);
    call.vector_of(3, E, P.count());
    call.vector_of(4, Qobs, P.count());
    if (given(warmup_value)) call.scalar(5, warmup_input);
    double fill[2] = {kDefaultFill[0], kDefaultFill[1]};
    if (given(fill_value)) {
        call.vector_of(8, fill_input, 2);
        fill[0] = fill_input.values[0];
        fill[1] = fill_input.values[1];
    }
    if (given(seed_value)) call.scalar(9, seed_input);
    if (given(max_runs_value)) call.scalar(10, max_runs_input);

    const Model& model = call.model(0, model_name);
    const std::size_t parameters = static_cast<std::size_t>(model.parameters);
    if (given(lower_value)) call.vector_of(11, lower_input, parameters);
    if (given(upper_value)) call.vector_of(12, upper_input, parameters);
    const double step = step_input.values[0];
    call.time_step(1, model, step);
    const int n = static_cast<int>(P.count());
    const int warmup = given(warmup_value) ? call.whole_count(5, warmup_input, 0, n - 1) : call.default_warmup(step, n);
    const int criterion =
        given(criterion_value) ? call.criterion_code(6, text_input(call.name(), 6, criterion_value), true)
                               : ORVALIS_NSE;
    const int transform = call.transform_code(7, transform_value);
    call.fill_fractions(fill);
    const double seed = given(seed_value) ? seed_input.values[0] : 0.0;
    if (!(seed >= 0.0 && seed == std::floor(seed) && seed < 18446744073709551616.0))
        value_refusal("%s: Wrong value for input argument #10: A whole number from 0 below 2^64 expected.",
                      call.name());
    const int max_runs = given(max_runs_value) ? call.whole_count(10, max_runs_input, 0, 2147483647) : 0;

    orvalis_calibration problem =
        whole_series_calibration(model, step, n, P.values, E.values, Qobs.values, fill, warmup, criterion, transform);
    // Bounds not given are the model's defaults for the step.
    problem.lower = given(lower_value) ? lower_input.values : nullptr;
    problem.upper = given(upper_value) ? upper_input.values : nullptr;
    problem.seed = static_cast<unsigned long long>(seed);
    problem.max_runs = max_runs;

    double* Q = nullptr;
    py::array Q_array = series_like(call, P, P.count(), &Q);
    orvalis_calibration_result result{};
    int status;
    {
        py::gil_scoped_release release;
        std::vector<double> work(static_cast<std::size_t>(n));
        status = orvalis_calibrate(&problem, work.data(), &result);
        // The flows of the calibrated run, over the whole series.
        if (status == ORVALIS_OK) status = calibrated_flows(model, problem, result.params, Q);
    }
    if (status == ORVALIS_E_STEP) call.step_refused(1, model);
    if (status == ORVALIS_E_BOUNDS)
        value_refusal("%s: Wrong value for input arguments #12 and #13: Finite bounds expected, each lower bound "
                      "at most its upper bound.",
                      call.name());
    if (status != ORVALIS_OK) call.internal_error(status);

    double* X = nullptr;
    py::array X_array = new_array({static_cast<std::size_t>(model.parameters)}, &X);
    for (int p = 0; p < model.parameters; ++p) X[p] = result.params[p];
    return py::make_tuple(X_array, result.score.value, result.runs, Q_array);
}

py::tuple state_run(const char* function, py::handle step_value, py::handle X_value, py::handle P_value,
                    py::handle E_value, py::handle start_value)
{
    const std::string name = function;
    const Model& model = name == "GR2MSTATE" ? kGR2M : kGR4J;
    const Checks call{model.code == ORVALIS_MODEL_GR2M ? "GR2MSTATE" : "GR4JSTATE"};
    const RealArray step = call.real(0, step_value);
    const RealArray X = call.real(1, X_value);
    const RealArray P = call.real(2, P_value);
    const RealArray E = call.real(3, E_value);
    RealArray start;
    if (given(start_value)) start = call.real(4, start_value);

    call.scalar(0, step);
    call.vector_of(1, X, static_cast<std::size_t>(model.parameters));
    call.vector(2, P);
    call.countable(2, P);
    call.vector_of(3, E, P.count());
    if (given(start_value)) call.start_state(model, start);

    // The state the run starts from: a copy of the one given, or the one
    // the fill fractions give.
    call.time_step(0, model, step.values[0]);
    const std::size_t length = static_cast<std::size_t>(model.state_length);
    std::vector<double> state(length);
    const double* start_values = given(start_value) ? start.values : nullptr;
    call.start_status(starting_state(model, X.values, start_values, start.count(), state.data()));

    // A run of no step checks the time step, the parameters and the state
    // (on a copy) before any result is created.
    std::vector<double> probe = state;
    const double step_hours = step.values[0];
    int status = model.run(0, step_hours, X.values, nullptr, nullptr, probe.data(), nullptr, nullptr, nullptr,
                           nullptr, nullptr);
    py::tuple out(6);
    if (status == ORVALIS_OK) {
        const std::size_t n = P.count();
        double* series[5];
        for (int r = 0; r < 5; ++r) out[static_cast<std::size_t>(r)] = series_like(call, P, n, &series[r]);
        py::gil_scoped_release release;
        status = model.run(static_cast<int>(n), step_hours, X.values, P.values, E.values, state.data(), series[0],
                           series[1], series[2], series[3], series[4]);
    }
    call.state_run_status(model, status);
    double* end_state = nullptr;
    out[5] = new_array({length}, &end_state);
    for (std::size_t i = 0; i < length; ++i) end_state[i] = state[i];
    return out;
}

} // namespace orvalis::python
