// The extension module orvalis._orvalis. The package's Python files give
// each function its signature and documentation and call these.
#include "catalog/fitting_plan.h"
#include "catalog/model_table.h"
#include "io/error.h"
#include "orvalis.h"
#include "python/src/arrays.h"
#include "python/src/calibrate_file.h"
#include "python/src/fitting_functions.h"
#include "python/src/forecast_functions.h"
#include "python/src/toolbox_functions.h"

#include <pybind11/pybind11.h>

#include <cmath>
#include <string>
#include <vector>

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

// The trace lines of CONVDATE and ETP, written to Python's sys.stdout.
void write_trace(const char* text, void*)
{
    // The routines can run with the interpreter lock released, so it is taken here before Python
    // is touched. It is declared outside the try block so that it is still held while a caught
    // Python error is destroyed.
    py::gil_scoped_acquire acquire;
    try {
        py::module_::import("sys").attr("stdout").attr("write")(text);
    } catch (const py::error_already_set&) {
        // A closed or failing sys.stdout loses the line, as printf would.
    }
}

// Switches between the receiver above and no trace at all. The setting belongs to the library, not
// to a single call, so it holds until the next change.
void set_trace(bool on)
{
    if (on)
        orvalis_set_trace(ORVALIS_TRACE_RECEIVER, write_trace, nullptr);
    else
        orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);
}

// Gathers the arguments into one FileCalibration and runs it. The texts are passed on unparsed,
// and python_names chooses whether options are named in the Python way or as on the command line.
std::string calibrate_file(const std::string& path, const std::string& name, const std::string& model,
                           const std::string& criterion, const std::string& transform, const std::string& warmup,
                           const std::string& period, const std::string& fill, const std::string& bounds,
                           py::object step, unsigned long long seed, int max_runs, bool fill_gaps,
                           const std::string& layers, const std::string& reference_elevation,
                           const std::string& precipitation_gradient, const std::string& lapse_rate, bool python_names,
                           const std::string& report)
{
    orvalis::python::FileCalibration o;
    o.model = model;
    o.criterion = criterion;
    o.transform = transform;
    o.warmup = warmup;
    o.period = period;
    o.fill = fill;
    o.bounds = bounds;
    // None means no step was given: step_given is then false and o.step keeps the value it started
    // with.
    o.step_given = !step.is_none();
    // The cast needs the interpreter lock and may throw for a value that is no number, so it comes
    // before the release below.
    if (o.step_given) o.step = py::cast<double>(step);
    o.seed = seed;
    o.max_runs = max_runs;
    o.fill_gaps = fill_gaps;
    o.snow.layers = layers;
    o.snow.reference = reference_elevation;
    o.snow.gradient = precipitation_gradient;
    o.snow.lapse = lapse_rate;
    // Nothing after this line may touch a Python object. The parameter step outlives this guard,
    // so its reference is dropped with the lock held again.
    py::gil_scoped_release release;
    return orvalis::python::calibrate_file(path, name, o,
                                           python_names ? orvalis::python::OptionNames::python
                                                        : orvalis::python::OptionNames::command_line,
                                           report);
}

// Fills the options shared by the three forecast bindings. The order here is members, leads,
// every, while the hindcast bindings receive every, members, leads; the compiler cannot notice a
// swap, as all three are int. fill_gaps is left false for the caller to set.
orvalis::python::ForecastArguments forecast_arguments(const std::string& model, const std::string& params,
                                                     const std::string& fill, const std::string& from,
                                                     const std::string& period, int members, int leads, int every,
                                                     unsigned long long seed, bool correct, int threads)
{
    orvalis::python::ForecastArguments a;
    a.model = model;
    a.params = params;
    a.fill = fill;
    a.from = from;
    a.period = period;
    a.members = members;
    a.leads = leads;
    a.every = every;
    a.seed = seed;
    a.correct = correct;
    a.threads = threads;
    return a;
}

// The model table as the package reads it: per model its names, its
// parameters (name, unit, search scale), default time step, run allowance,
// state length, fill fractions, the columns of its runs and its state
// function.
py::tuple model_table()
{
    py::list models;
    // The lists are grown in Python lists and frozen into tuples, in the order of kModels. Only
    // the first m.parameters and m.columns entries of a model's arrays are read.
    for (const orvalis::Model& m : orvalis::kModels) {
        py::list parameters;
        for (int p = 0; p < m.parameters; ++p)
            parameters.append(py::make_tuple(m.parameter[p].name, m.parameter[p].unit, m.parameter[p].search));
        py::list columns;
        for (int k = 0; k < m.columns; ++k) columns.append(m.column[k].name);
        py::dict entry("name"_a = m.name, "function"_a = m.function, "parameters"_a = py::tuple(parameters),
                       "default_step"_a = m.default_step, "default_runs"_a = orvalis::default_runs(m),
                       "state_length"_a = m.state_length, "fills"_a = m.fills, "columns"_a = py::tuple(columns),
                       "state_function"_a = orvalis::state_function(m).name);
        models.append(entry);
    }
    return py::tuple(models);
}

// The models fed by the snow routine: per model its names, its base
// model, its parameters (the base model's, C1 and C2), default time step,
// run allowance, the columns of its runs and its state function.
py::tuple snow_model_table()
{
    py::list models;
    // The base model is followed through m.base without a check, so an entry of kSnowModels must
    // have one. Its state function also comes from a lookup of its own, snow_state_function.
    for (const orvalis::Model& m : orvalis::kSnowModels) {
        py::list parameters;
        for (int p = 0; p < m.parameters; ++p)
            parameters.append(py::make_tuple(m.parameter[p].name, m.parameter[p].unit, m.parameter[p].search));
        py::list columns;
        for (int k = 0; k < m.columns; ++k) columns.append(m.column[k].name);
        py::dict entry("name"_a = m.name, "function"_a = m.function, "base"_a = m.base->name,
                       "parameters"_a = py::tuple(parameters), "default_step"_a = m.default_step,
                       "default_runs"_a = orvalis::default_runs(m), "fills"_a = m.fills,
                       "columns"_a = py::tuple(columns), "state_function"_a = orvalis::snow_state_function(m).name);
        models.append(entry);
    }
    return py::tuple(models);
}

// The default search bounds of a model's parameters at a time step.
py::tuple default_bounds(const std::string& model_name, double step)
{
    // The lookup gives null for an unknown name, which has to become a ValueError before the model
    // is used below.
    const orvalis::Model* m = orvalis::any_model_named(model_name);
    if (m == nullptr) throw py::value_error("no model " + model_name);
    std::vector<double> lower, upper;
    // Fills both vectors, one element per parameter. The loop below counts by lower alone and
    // relies on upper being as long.
    orvalis::default_bounds(*m, step, lower, upper);
    py::list pairs;
    for (std::size_t p = 0; p < lower.size(); ++p) pairs.append(py::make_tuple(lower[p], upper[p]));
    return py::tuple(pairs);
}

// Pairs of a criterion's name and its calibrated flag, in the order of kCriteria.
py::tuple criterion_table()
{
    py::list criteria;
    for (const orvalis::Criterion& c : orvalis::kCriteria) criteria.append(py::make_tuple(c.name, c.calibrated));
    return py::tuple(criteria);
}

// Bare names, not pairs as in criterion_table, in the order of kTransforms.
py::tuple transform_table()
{
    py::list transforms;
    for (const orvalis::Transform& t : orvalis::kTransforms) transforms.append(t.name);
    return py::tuple(transforms);
}

} // namespace

// Runs once, when the module is first imported: it sets the trace off, registers the error
// translation, prepares the numpy objects and then binds the functions and constants.
PYBIND11_MODULE(_orvalis, m)
{
    m.doc() = "ORVALIS routines; see the package orvalis for their documentation.";
    // Trace lines are off until trace(True), as in the Scilab toolbox.
    orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);

    // Turns an io::Error that leaves a bound function into a ValueError with the same message;
    // hindcast_file depends on it, since it lets such errors out. An exception of another type
    // escapes this handler, and pybind11 then offers it to the translators registered earlier.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const orvalis::io::Error& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });

    // Done during the import, before any function bound below can be called.
    orvalis::python::cache_numpy_objects();
    m.def("toolbox_function", &orvalis::python::toolbox_function, "name"_a);
    // This binding and those down to report name no arguments, so pybind11 takes them by position
    // only and the caller must supply each one, None included.
    m.def("criteria", &orvalis::python::criteria);
    m.def("calibrate", &orvalis::python::calibrate);
    m.def("state_run", &orvalis::python::state_run);
    m.def("snow_state_run", &orvalis::python::snow_state_run);
    m.def("pe_oudin", &orvalis::python::pe_oudin);
    m.def("snow", &orvalis::python::snow);
    m.def("report", &orvalis::python::report);
    // The names are matched to the C++ parameters by position, so both lists must change together.
    // Arguments from fill_gaps on may be left out; those before it are required.
    m.def("calibrate_file", &calibrate_file, "path"_a, "name"_a, "model"_a, "criterion"_a, "transform"_a,
          "warmup"_a, "period"_a, "fill"_a, "bounds"_a, "step"_a, "seed"_a, "max_runs"_a,
          "fill_gaps"_a = false, "layers"_a = "", "reference_elevation"_a = "", "precipitation_gradient"_a = "",
          "lapse_rate"_a = "", "python_names"_a = false, "report"_a = "");
    // A forecast has no period and no spacing of issues, so these are passed as an empty text and
    // 1, with one thread. The keyword issue fills the option called from. The interpreter lock
    // stays held here, because forecast still has to read the arrays and releases it itself.
    m.def(
        "forecast",
        [](py::handle dates, py::handle P, py::handle E, py::handle Q, const std::string& model,
           const std::string& params, const std::string& fill, const std::string& from, int members, int leads,
           unsigned long long seed, bool correct, bool members_out) {
            return orvalis::python::forecast(
                dates, P, E, Q,
                forecast_arguments(model, params, fill, from, "", members, leads, 1, seed, correct, 1), members_out);
        },
        "dates"_a, "P"_a, "E"_a, "Qobs"_a, "model"_a, "params"_a, "fill"_a, "issue"_a, "members"_a, "leads"_a,
        "seed"_a, "correct"_a, "members_out"_a);
    // The counterpart for hindcasts: the period is given and from stays empty. Unlike forecast,
    // the number of threads is left to the caller.
    m.def(
        "hindcast",
        [](py::handle dates, py::handle P, py::handle E, py::handle Q, const std::string& model,
           const std::string& params, const std::string& fill, const std::string& period, int every, int members,
           int leads, unsigned long long seed, bool correct, int threads) {
            return orvalis::python::hindcast(
                dates, P, E, Q,
                forecast_arguments(model, params, fill, "", period, members, leads, every, seed, correct, threads));
        },
        "dates"_a, "P"_a, "E"_a, "Qobs"_a, "model"_a, "params"_a, "fill"_a, "period"_a, "every"_a, "members"_a,
        "leads"_a, "seed"_a, "correct"_a, "threads"_a);
    // Takes a path instead of arrays, runs on one thread and returns the JSON line as text.
    m.def(
        "hindcast_file",
        [](const std::string& path, const std::string& name, const std::string& model, const std::string& params,
           const std::string& fill, const std::string& period, int every, int members, int leads,
           unsigned long long seed, bool correct, bool fill_gaps) {
            orvalis::python::ForecastArguments a =
                forecast_arguments(model, params, fill, "", period, members, leads, every, seed, correct, 1);
            // Set apart because forecast_arguments does not take it; the two bindings for arrays
            // leave it false.
            a.fill_gaps = fill_gaps;
            // The arguments are already C++ values, so the whole run can go without the
            // interpreter lock. The guard ends before pybind11 turns the returned text into a
            // Python string or translates an error.
            py::gil_scoped_release release;
            return orvalis::python::hindcast_file_summary(path, name, a);
        },
        "path"_a, "name"_a, "model"_a, "params"_a, "fill"_a, "period"_a, "every"_a, "members"_a, "leads"_a,
        "seed"_a, "correct"_a, "fill_gaps"_a);
    // The constants set as attributes are copied at import, so assigning to them in Python changes
    // nothing in the library.
    m.attr("FORECAST_MEMBERS") = ORVALIS_FORECAST_MEMBERS;
    m.attr("FORECAST_LEADS") = ORVALIS_FORECAST_LEADS;
    m.def("model_table", &model_table);
    m.def("snow_model_table", &snow_model_table);
    m.def("default_bounds", &default_bounds, "model"_a, "step"_a);
    m.def("criterion_table", &criterion_table);
    m.def("transform_table", &transform_table);
    // The two default fill fractions as a pair, in the order they have in kDefaultFill.
    m.attr("DEFAULT_FILL") = py::make_tuple(orvalis::kDefaultFill[0], orvalis::kDefaultFill[1]);
    m.def("set_trace", &set_trace, "on"_a);
    m.def("set_result_cap", [](long long elements) { return orvalis_set_result_cap(elements); }, "elements"_a);
    // Asks the library on each call, so it reflects the last set_result_cap, unlike the constant
    // DEFAULT_RESULT_CAP below.
    m.def("result_cap", [] { return orvalis_result_cap(); });
    m.attr("DEFAULT_RESULT_CAP") = ORVALIS_DEFAULT_RESULT_CAP;
    // Tests for anything other than off, so a trace mode set by other means than set_trace counts
    // as on too.
    m.def("trace_on", [] { return orvalis_trace_mode() != ORVALIS_TRACE_OFF; });
    m.attr("GR4J_STATE_LENGTH") = ORVALIS_GR4J_STATE_LENGTH;
    m.attr("GR2M_STATE_LENGTH") = ORVALIS_GR2M_STATE_LENGTH;
    m.attr("GR5J_STATE_LENGTH") = ORVALIS_GR5J_STATE_LENGTH;
    m.attr("GR6J_STATE_LENGTH") = ORVALIS_GR6J_STATE_LENGTH;
    m.attr("GR1A_STATE_LENGTH") = ORVALIS_GR1A_STATE_LENGTH;
    m.attr("SNOW_MAX_LAYERS") = ORVALIS_SNOW_MAX_LAYERS;
}
