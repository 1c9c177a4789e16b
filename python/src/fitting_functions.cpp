#include "python/src/fitting_functions.h"

#include "catalog/fitting_names.h"
#include "orvalis.h"
#include "python/src/arrays.h"

#include <cmath>
#include <string>
#include <vector>

namespace orvalis::python {

namespace {

// The checks of one call, worded with the function's name.
struct Checks {
    const char* name;

    RealArray real(int k, py::handle value) const { return real_input(name, k, value); }

    void scalar(int k, const RealArray& r) const
    {
        if (!r.scalar())
            value_refusal("%s: Wrong size for input argument #%d: A 1-by-1 matrix expected.", name, k + 1);
    }
    void vector(int k, const RealArray& r) const
    {
        if (!r.vector()) value_refusal("%s: Wrong size for input argument #%d: A vector expected.", name, k + 1);
    }
    void vector_of(int k, const RealArray& r, std::size_t count) const
    {
        if (!r.vector() || r.count() != count)
            value_refusal("%s: Wrong size for input argument #%d: A vector of %zu elements expected.", name, k + 1,
                          count);
    }
    int whole_count(int k, const RealArray& r, int low, int high) const
    {
        const double v = r.values[0];
        if (!(v == std::floor(v) && v >= low && v <= high))
            value_refusal("%s: Wrong value for input argument #%d: An integer from %d to %d expected.", name, k + 1,
                          low, high);
        return static_cast<int>(v);
    }
    int criterion_code(int k, const std::string& text, int count) const
    {
        const int code = orvalis::criterion_code(text, count);
        if (code < 0)
            value_refusal("%s: Wrong value for input argument #%d: Must be in the set %s.", name, k + 1,
                          criterion_set(count).c_str());
        return code;
    }
    int transform_code(int k, py::handle value) const
    {
        if (!given(value)) return ORVALIS_TRANSFORM_NONE;
        const int code = orvalis::transform_code(text_input(name, k, value));
        if (code < 0)
            value_refusal("%s: Wrong value for input argument #%d: Must be in the set %s.", name, k + 1,
                          transform_set().c_str());
        return code;
    }
    // A series the routines can count (an int of steps).
    void countable(int k, const RealArray& r) const
    {
        if (r.count() > 2147483647u)
            value_refusal("%s: Wrong size for input argument #%d: A vector of fewer than 2^31 elements expected.",
                          name, k + 1);
    }
    [[noreturn]] void status(int code) const
    {
        value_refusal("%s: Internal error: %s.", name, orvalis_status_message(code));
    }
};

[[noreturn]] void refuse_step(const Model& model, const Checks& call, int k)
{
    value_refusal("%s: Wrong value for input argument #%d: %s", call.name, k + 1, expected_step(model));
}

// A series result of n values shaped like the main series input.
py::array series_like(const RealArray& shape, std::size_t n, double** data)
{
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
    std::vector<std::string> names = criterion_names(ORVALIS_CRITERIA);
    if (given(names_value)) names = texts_input(call.name, 2, names_value);
    if (given(transform_value)) text_input(call.name, 3, transform_value);
    RealArray warmup_input;
    if (given(warmup_value)) warmup_input = call.real(4, warmup_value);

    call.vector(0, sim);
    call.vector_of(1, obs, sim.count());
    if (given(warmup_value)) call.scalar(4, warmup_input);

    std::vector<int> codes;
    for (const std::string& name : names) codes.push_back(call.criterion_code(2, name, ORVALIS_CRITERIA));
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
                call.status(status);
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
    const std::string model_name = text_input(call.name, 0, model_value);
    const RealArray step_input = call.real(1, step_value);
    const RealArray P = call.real(2, P_value);
    const RealArray E = call.real(3, E_value);
    const RealArray Qobs = call.real(4, Qobs_value);
    RealArray warmup_input, fill_input, seed_input, max_runs_input;
    if (given(warmup_value)) warmup_input = call.real(5, warmup_value);
    if (given(criterion_value)) text_input(call.name, 6, criterion_value);
    if (given(transform_value)) text_input(call.name, 7, transform_value);
    if (given(fill_value)) fill_input = call.real(8, fill_value);
    if (given(seed_value)) seed_input = call.real(9, seed_value);
    if (given(max_runs_value)) max_runs_input = call.real(10, max_runs_value);
    RealArray lower_input, upper_input;
    if (given(lower_value)) lower_input = call.real(11, lower_value);
    if (given(upper_value)) upper_input = call.real(12, upper_value);

    call.scalar(1, step_input);
    call.vector(2, P);
    if (P.count() == 0) value_refusal("%s: Wrong size for input argument #3: A non-empty vector expected.", call.name);
    call.countable(2, P);
    call.vector_of(3, E, P.count());
    call.vector_of(4, Qobs, P.count());
    if (given(warmup_value)) call.scalar(5, warmup_input);
    double fill[2] = {0.6, 0.7};
    if (given(fill_value)) {
        call.vector_of(8, fill_input, 2);
        fill[0] = fill_input.values[0];
        fill[1] = fill_input.values[1];
    }
    if (given(seed_value)) call.scalar(9, seed_input);
    if (given(max_runs_value)) call.scalar(10, max_runs_input);

    const Model* named = model_named(model_name);
    if (named == nullptr)
        value_refusal("%s: Wrong value for input argument #1: Must be in the set %s.", call.name, model_set().c_str());
    const Model& model = *named;
    const std::size_t parameters = static_cast<std::size_t>(model.parameters);
    if (given(lower_value)) call.vector_of(11, lower_input, parameters);
    if (given(upper_value)) call.vector_of(12, upper_input, parameters);
    const double step = step_input.values[0];
    if (!accepts_step(model, step)) refuse_step(model, call, 1);
    const int n = static_cast<int>(P.count());
    int warmup;
    if (given(warmup_value)) {
        warmup = call.whole_count(5, warmup_input, 0, n - 1);
    } else {
        const double steps = first_year_steps(step);
        if (!(steps < n))
            value_refusal("%s: Wrong size for input arguments #3 to #5: More than %.0f steps expected "
                          "(the default warm-up of one year), or give the warm-up as input argument #6.",
                          call.name, steps);
        warmup = static_cast<int>(steps);
    }
    const int criterion =
        given(criterion_value) ? call.criterion_code(6, text_input(call.name, 6, criterion_value), ORVALIS_BIAS)
                               : ORVALIS_NSE;
    const int transform = call.transform_code(7, transform_value);
    if (std::isnan(fill[0]) || std::isnan(fill[1]))
        value_refusal("%s: Wrong value for input argument #9: Fill fractions that are numbers expected.", call.name);
    const double seed = given(seed_value) ? seed_input.values[0] : 0.0;
    if (!(seed >= 0.0 && seed == std::floor(seed) && seed < 18446744073709551616.0))
        value_refusal("%s: Wrong value for input argument #10: A whole number from 0 below 2^64 expected.", call.name);
    const int max_runs = given(max_runs_value) ? call.whole_count(10, max_runs_input, 0, 2147483647) : 0;

    orvalis_calibration problem{};
    problem.model = model.code;
    problem.step = step;
    problem.n = n;
    problem.P = P.values;
    problem.E = E.values;
    problem.Qobs = Qobs.values;
    problem.fill[0] = fill[0];
    problem.fill[1] = fill[1];
    problem.warmup = warmup;
    problem.end = n;
    problem.criterion = criterion;
    problem.transform = transform;
    // Bounds not given are the model's defaults for the step.
    problem.lower = given(lower_value) ? lower_input.values : nullptr;
    problem.upper = given(upper_value) ? upper_input.values : nullptr;
    problem.seed = static_cast<unsigned long long>(seed);
    problem.max_runs = max_runs;

    double* Q = nullptr;
    py::array Q_array = series_like(P, P.count(), &Q);
    orvalis_calibration_result result{};
    int status;
    {
        py::gil_scoped_release release;
        std::vector<double> work(static_cast<std::size_t>(n));
        status = orvalis_calibrate(&problem, work.data(), &result);
        if (status == ORVALIS_OK) {
            // The flows of the calibrated run, over the whole series.
            std::vector<double> state(static_cast<std::size_t>(model.state_length));
            status = model.initial_state(result.params, fill, state.data());
            if (status == ORVALIS_OK)
                status = model.run(n, step, result.params, P.values, E.values, state.data(), Q, nullptr, nullptr,
                                   nullptr, nullptr);
        }
    }
    if (status == ORVALIS_E_STEP) refuse_step(model, call, 1);
    if (status == ORVALIS_E_BOUNDS)
        value_refusal("%s: Wrong value for input arguments #12 and #13: Finite bounds expected, each lower bound "
                      "at most its upper bound.",
                      call.name);
    if (status != ORVALIS_OK) call.status(status);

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
    const std::size_t length = static_cast<std::size_t>(model.state_length);
    if (given(start_value) && (!start.vector() || (start.count() != 2 && start.count() != length)))
        value_refusal("%s: Wrong size for input argument #5: A vector of 2 or %d elements expected.", call.name,
                      model.state_length);

    // The state the run starts from: a copy of the one given, or the one
    // the fill fractions give.
    if (!accepts_step(model, step.values[0])) refuse_step(model, call, 0);
    std::vector<double> state(length);
    if (given(start_value) && start.count() == length) {
        state.assign(start.values, start.values + length);
    } else {
        double fill[2] = {0.6, 0.7};
        if (given(start_value)) {
            fill[0] = start.values[0];
            fill[1] = start.values[1];
        }
        const int status = model.initial_state(X.values, fill, state.data());
        if (status == ORVALIS_E_PARAMS)
            value_refusal("%s: Wrong value for input argument #2: Finite values expected.", call.name);
        if (status == ORVALIS_E_STATE)
            value_refusal("%s: Wrong value for input argument #5: Fill fractions that are numbers expected.",
                          call.name);
        if (status != ORVALIS_OK) call.status(status);
    }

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
        for (int r = 0; r < 5; ++r) out[static_cast<std::size_t>(r)] = series_like(P, n, &series[r]);
        py::gil_scoped_release release;
        status = model.run(static_cast<int>(n), step_hours, X.values, P.values, E.values, state.data(), series[0],
                           series[1], series[2], series[3], series[4]);
    }
    switch (status) {
    case ORVALIS_OK: break;
    case ORVALIS_E_STEP: refuse_step(model, call, 0);
    case ORVALIS_E_PARAMS: value_refusal("%s: Wrong value for input argument #2: Finite values expected.", call.name);
    case ORVALIS_E_STATE:
        value_refusal("%s: Wrong value for input argument #5: A state within the domain of its layout expected.",
                      call.name);
    default: call.status(status);
    }
    double* end_state = nullptr;
    out[5] = new_array({length}, &end_state);
    for (std::size_t i = 0; i < length; ++i) end_state[i] = state[i];
    return out;
}

} // namespace orvalis::python
