// The functions for fitting and judging the models: CRITERIA scores
// simulated flows against observed ones, CALIBRATE searches a model's
// parameters, GR4JSTATE, GR2MSTATE, GR5J, GR6J and GR1A run a model from a
// state and return the state it ends in. They take vectors either way and names in any case;
// their results are sized from the values of their inputs.
#include "catalog/fitting_plan.h"

namespace orvalis {

namespace {

using V = VectorRule;
using W = ValueRule;

// The numbers in the rules are 0-based positions in this same list: the observed flows must count
// as many values as input 0, and the warm-up may run from 0 to that count. An input put in before
// the simulated flows would shift what the rules point at.
const InputDescription kCriteriaInputs[] = {
    fitting_input("simulated flows", V::vector),
    fitting_input("observed flows", V::count_of, 0),
    names_input("criterion names").valued(W::criteria).left_out_allowed(),
    name_input("flow transform").valued(W::transform).left_out_allowed(),
    fitting_input("warm-up steps left out of the scores", V::scalar).valued(W::steps_within, 0).left_out_allowed(),
};

const ResultDescription kCriteriaResults[] = {
    result("value", "the value of each criterion", from_values(), from_values()),
    result("components", "r, alpha, beta, gamma and the steps scored, one row per criterion", from_values(),
           exactly(5)),
    result("undefined_reason", "why a criterion is undefined, empty when it is defined", from_values(),
           exactly(1)),
};

const int kInOrder3[] = {0, 1, 2};

// The search's own inputs follow the toolbox's nine.
const InputDescription kCalibrateInputs[] = {
    name_input("model").valued(W::model),
    fitting_input("time step in hours", V::scalar).valued(W::time_step, -1),
    fitting_input("rainfall series", V::non_empty),
    fitting_input("PE series", V::count_of, 2),
    fitting_input("observed flows", V::count_of, 2),
    fitting_input("warm-up steps", V::scalar).valued(W::warmup, 2).left_out_allowed(),
    name_input("criterion maximised").valued(W::criterion).left_out_allowed(),
    name_input("flow transform").valued(W::transform).left_out_allowed(),
    fitting_input("initial fill fractions of the production and routing stores", V::fixed_count, 2)
        .valued(W::fill)
        .left_out_allowed(),
    fitting_input("seed of the search", V::scalar).valued(W::seed).left_out_allowed(),
    fitting_input("model runs allowed", V::scalar).valued(W::runs).left_out_allowed(),
    fitting_input("lower bounds of the parameters", V::parameters_of, -1).left_out_allowed(),
    fitting_input("upper bounds of the parameters", V::parameters_of, -1).left_out_allowed(),
    fitting_input("temperature series, degrees C", V::count_of, 2).left_out_allowed(),
    layer_elevations_input().left_out_allowed(),
    reference_elevation_input().left_out_allowed(),
    precipitation_gradient_input(),
    lapse_rate_input(),
};
// Cuts the list after the fill fractions, index 8. The rules of these nine inputs point at index
// 2, the rainfall, or at the model named, so the shorter list stands on its own. An input inserted
// among them needs this count raised and the positions in the later rules looked at again.
constexpr int kToolboxCalibrateInputs = 9;

// The lengths of the parameters and the flows depend on the model named and the rainfall given,
// hence from_values; the criterion's value and the number of runs are single numbers.
const ResultDescription kCalibrateResults[] = {
    result("parameters", "the calibrated parameters", from_values(), exactly(1)),
    result("value", "the criterion's value at the calibrated parameters", exactly(1), exactly(1)),
    result("runs", "the model runs the search made", exactly(1), exactly(1)),
    result("flow", "the flows of the calibrated run over the whole series", from_values(), exactly(1)),
};
const int kInOrder4[] = {0, 1, 2, 3};

// Both forms of CALIBRATE share one list and differ in how many leading inputs they take. With 9
// there is no temperature series, so the plan looks the model up among those without snow; with 18
// it accepts the models fed by the snow routine too.
constexpr FunctionDescription calibrate_description(int inputs)
{
    return describe(0, "CALIBRATE", "orvalis_calibrate")
        .with_leading_inputs(kCalibrateInputs, inputs)
        .with_results(kCalibrateResults, kInOrder4)
        .with_main_series(2)
        .with_series_sized_by(3);
}

// The report page of a run: the page's file, then the run's inputs and
// the dates of its steps; then those of a model fed by the snow routine, as
// CALIBRATE's search takes them.
const InputDescription kReportInputs[] = {
    name_input("report page file"),
    name_input("model").valued(W::model),
    fitting_input("time step in hours", V::scalar).valued(W::time_step, -1),
    fitting_input("parameters", V::parameters_of, -1),
    fitting_input("rainfall series", V::non_empty),
    fitting_input("PE series", V::count_of, 4),
    fitting_input("observed flows", V::count_of, 4),
    fitting_input("date codes of the steps", V::vector),
    fitting_input("temperature series, degrees C", V::count_of, 4).left_out_allowed(),
    layer_elevations_input().left_out_allowed(),
    reference_elevation_input().left_out_allowed(),
    precipitation_gradient_input(),
    lapse_rate_input(),
};
// Ends the list at the date codes, index 7; the five inputs after them serve the snow routine.
constexpr int kToolboxReportInputs = 8;

const ResultDescription kReportResults[] = {
    result("page", "the report page's file", exactly(1), exactly(1)),
};
const int kInOrder1[] = {0};

// The rainfall is at index 4 here, not 2 as in CALIBRATE, because the page file comes first and
// the parameters stand before the series. Its length becomes the number of steps of the call.
constexpr FunctionDescription report_description(int inputs)
{
    return describe(0, "REPORT", "orvalis_report")
        .with_leading_inputs(kReportInputs, inputs)
        .with_results(kReportResults, kInOrder1)
        .with_main_series(4);
}

// The model is fixed at compile time, so the rules carry its code instead of the -1 that stands
// for a model named by another input. With no name among the inputs, the plan learns the model
// from the rule of the time step.
template <int model>
struct StateRun {
    static constexpr InputDescription inputs[] = {
        fitting_input("time step in hours", V::scalar).valued(W::time_step, model),
        fitting_input("parameters", V::parameters_of, model),
        fitting_input("rainfall series", V::vector),
        fitting_input("PE series", V::count_of, 2),
        fitting_input(model == ORVALIS_MODEL_GR1A ? "state the run starts from: a whole state"
                                                  : "state the run starts from: 2 fill fractions or a whole state",
                      V::state_of, model)
            .left_out_allowed(),
    };
};

// The columns of a model's run (the model table's) and the state.
template <std::size_t N>
struct StateResults {
    ResultDescription list[N + 1];
    int order[N + 1];
};

// Copies the columns in their order and appends the state. With 3 columns the list has 4 results
// and the order reads 0, 1, 2, 3, the state being at index 3.
template <std::size_t N>
constexpr StateResults<N> with_state(const ResultDescription (&columns)[N])
{
    // The braces matter: before C++20 a constexpr function may not leave a local variable
    // uninitialised.
    StateResults<N> r{};
    for (std::size_t i = 0; i < N; ++i) {
        r.list[i] = columns[i];
        r.order[i] = static_cast<int>(i);
    }
    r.list[N] = result("state", "the state the run ends in", from_values(), exactly(1));
    r.order[N] = static_cast<int>(N);
    return r;
}

// GR4JSTATE and GR2MSTATE both use this list, so a change to kGr4jColumns reaches the two
// functions.
constexpr auto kGr4jResults = with_state(kGr4jColumns);
constexpr auto kGr5jResults = with_state(kGr5jColumns);
constexpr auto kGr6jResults = with_state(kGr6jColumns);
constexpr auto kGr1aResults = with_state(kGr1aColumns);

// The functions built here differ by their name, their results and the model code inside the input
// rules; the routine name orvalis_run_state is common to them. Main series 2 is the rainfall of
// StateRun's list.
template <int model, std::size_t N>
constexpr FunctionDescription state_run_description(const char* name, const StateResults<N>& results)
{
    return describe(0, name, "orvalis_run_state")
        .with_inputs(StateRun<model>::inputs)
        .with_results(results.list, results.order)
        .with_main_series(2)
        .with_series_sized_by(3);
}

// A model fed by the snow routine: its parameters then C1 and C2, the
// layers, the series (the temperature last), the state, the precipitation
// gradient and the lapse rate.
template <int model>
struct SnowStateRun {
    // snow_model_start_state reads this list by position: parameters at 1, precipitation at 4,
    // temperature at 6 and the state at 7. Moving an input means changing those indexes as well as
    // the count_of rules and the main series. The layers are required because the length of a
    // whole state depends on how many there are.
    static constexpr InputDescription inputs[] = {
        fitting_input("time step in hours", V::scalar).valued(W::time_step, model),
        fitting_input("parameters, C1 and C2 last", V::parameters_of, model),
        layer_elevations_input(),
        reference_elevation_input(),
        fitting_input("precipitation series", V::vector),
        fitting_input("PE series", V::count_of, 4),
        fitting_input("temperature series, degrees C", V::count_of, 4),
        fitting_input("state the run starts from: 2 fill fractions or a whole state", V::snow_model_state_of, model)
            .left_out_allowed(),
        precipitation_gradient_input(),
        lapse_rate_input(),
    };
};

// The columns of its run, the packs of its layers and the state.
template <std::size_t N>
struct SnowStateResults {
    ResultDescription list[N + 2];
    int order[N + 2];
};

// Works like with_state with two results appended: for 3 columns the packs land at index 3 and the
// state at index 4.
template <std::size_t N>
constexpr SnowStateResults<N> with_packs_and_state(const ResultDescription (&columns)[N])
{
    SnowStateResults<N> r{};
    for (std::size_t i = 0; i < N; ++i) {
        r.list[i] = columns[i];
        r.order[i] = static_cast<int>(i);
    }
    r.list[N] = result("packs", "the snowpack of each layer at the end of the step, one column per layer",
                       from_values(), from_values());
    r.order[N] = static_cast<int>(N);
    r.list[N + 1] = result("state", "the state the run ends in: the model's, then the snow state", from_values(),
                           exactly(1));
    r.order[N + 1] = static_cast<int>(N + 1);
    return r;
}

constexpr auto kGr4jSnowResults = with_packs_and_state(kGr4jSnowColumns);
constexpr auto kGr5jSnowResults = with_packs_and_state(kGr5jSnowColumns);
constexpr auto kGr6jSnowResults = with_packs_and_state(kGr6jSnowColumns);

// The main series is 4 because the time step, the parameters, the layer elevations and the
// reference elevation come before the precipitation.
template <int model, std::size_t N>
constexpr FunctionDescription snow_state_run_description(const char* name, const SnowStateResults<N>& results)
{
    return describe(0, name, "orvalis_snow_model_run")
        .with_inputs(SnowStateRun<model>::inputs)
        .with_results(results.list, results.order)
        .with_main_series(4)
        .with_series_sized_by(5);
}

} // namespace

const FunctionDescription CRITERIA_function = describe(0, "CRITERIA", "orvalis_criterion")
                                                  .with_inputs(kCriteriaInputs)
                                                  .with_results(kCriteriaResults, kInOrder3)
                                                  .with_main_series(0);
const FunctionDescription CALIBRATE_function = calibrate_description(kToolboxCalibrateInputs);
// 18 is the whole length of kCalibrateInputs and has to grow with it.
const FunctionDescription CALIBRATE_search_function = calibrate_description(18);
const FunctionDescription REPORT_function = report_description(kToolboxReportInputs);
// 13 is likewise the whole of kReportInputs; the temperature and the layers may be left out, so a
// model without snow can be reported through this form too.
const FunctionDescription REPORT_snow_function = report_description(13);
const FunctionDescription GR4JSTATE_function = state_run_description<ORVALIS_MODEL_GR4J>("GR4JSTATE", kGr4jResults);
const FunctionDescription GR2MSTATE_function = state_run_description<ORVALIS_MODEL_GR2M>("GR2MSTATE", kGr4jResults);
const FunctionDescription GR5J_function = state_run_description<ORVALIS_MODEL_GR5J>("GR5J", kGr5jResults);
const FunctionDescription GR6J_function = state_run_description<ORVALIS_MODEL_GR6J>("GR6J", kGr6jResults);
const FunctionDescription GR1A_function = state_run_description<ORVALIS_MODEL_GR1A>("GR1A", kGr1aResults);

const FunctionDescription GR4JSNOW_function =
    snow_state_run_description<ORVALIS_MODEL_GR4J_SNOW>("GR4JSNOW", kGr4jSnowResults);
const FunctionDescription GR5JSNOW_function =
    snow_state_run_description<ORVALIS_MODEL_GR5J_SNOW>("GR5JSNOW", kGr5jSnowResults);
const FunctionDescription GR6JSNOW_function =
    snow_state_run_description<ORVALIS_MODEL_GR6J_SNOW>("GR6JSNOW", kGr6jSnowResults);

// A code without a case gets GR4JSNOW, the GR4J_SNOW code among them. A model added to kSnowModels
// needs its own case, or it would be described with GR4J's parameters and results.
const FunctionDescription& snow_state_function(const Model& model)
{
    switch (model.code) {
    case ORVALIS_MODEL_GR5J_SNOW: return GR5JSNOW_function;
    case ORVALIS_MODEL_GR6J_SNOW: return GR6JSNOW_function;
    }
    return GR4JSNOW_function;
}

// Compares the name with that of the function each snow model maps to, so the switch above is the
// one place that ties the two. The comparison minds case, null means no match, and the pointer is
// to a constant that the caller must not free.
const FunctionDescription* snow_state_function_named(const std::string& name)
{
    for (const Model& model : kSnowModels)
        if (name == snow_state_function(model).name) return &snow_state_function(model);
    return nullptr;
}

// Has the same fallback as snow_state_function: GR4J reaches GR4JSTATE by having no case here.
const FunctionDescription& state_function(const Model& model)
{
    switch (model.code) {
    case ORVALIS_MODEL_GR2M: return GR2MSTATE_function;
    case ORVALIS_MODEL_GR5J: return GR5J_function;
    case ORVALIS_MODEL_GR6J: return GR6J_function;
    case ORVALIS_MODEL_GR1A: return GR1A_function;
    }
    return GR4JSTATE_function;
}

// Searches the models without snow, so "GR4JSNOW" gives null here and is found by
// snow_state_function_named.
const FunctionDescription* state_function_named(const std::string& name)
{
    for (const Model& model : kModels)
        if (name == state_function(model).name) return &state_function(model);
    return nullptr;
}

} // namespace orvalis
