// The models every surface runs and calibrates (GR4J, GR2M, GR5J, GR6J,
// GR1A), the
// efficiency criteria that judge and calibrate them and the flow transforms
// the criteria apply: one table each, one name lookup each, names read in
// any case. The command line, the Scilab 6 gateway, the Python package and
// the report read the models' names, parameters, time steps, defaults and
// routines here.
#ifndef ORVALIS_CATALOG_MODEL_TABLE_H
#define ORVALIS_CATALOG_MODEL_TABLE_H

#include "catalog/catalog.h"
#include "orvalis.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvalis {

// The most parameters a model has.
inline constexpr int kMaxParameters = ORVALIS_MAX_PARAMETERS;

// The fill fractions of the production and routing stores a run starts
// from when none are given.
inline constexpr double kDefaultFill[2] = {0.6, 0.7};

// One parameter of a model: its name, its unit and how the calibration
// search moves it between its bounds.
struct ModelParameter {
    const char* name;   // "X1"
    const char* unit;   // "mm", "mm/step", "steps", "-"
    const char* search; // "log" (when its lower bound is positive, else linear) or "asinh"
};

// The results of a run of each model, flow first, in the order its
// run-state routine writes them (and the state functions return them): the
// columns of the command line's CSV, the results of the Scilab and Python
// state functions.
inline constexpr ResultDescription kFlowColumn = result("flow", "total flow Q", from_values(), exactly(1));
inline constexpr ResultDescription kProductionColumn =
    result("production_store", "production store level S at the end of the step", from_values(), exactly(1));
inline constexpr ResultDescription kRoutingColumn =
    result("routing_store", "routing store level R at the end of the step", from_values(), exactly(1));
inline constexpr ResultDescription kEffectiveRainfallColumn =
    result("effective_rainfall", "effective rainfall Pr", from_values(), exactly(1));
inline constexpr ResultDescription kGr4jColumns[] = {
    kFlowColumn, kProductionColumn, kRoutingColumn,
    result("exchange", "groundwater exchange F of the step", from_values(), exactly(1)), kEffectiveRainfallColumn};
inline constexpr ResultDescription kActualExchangeColumn =
    result("actual_exchange", "groundwater exchange the step actually made (> 0 a gain), over every path it takes",
           from_values(), exactly(1));
inline constexpr ResultDescription kGr5jColumns[] = {kFlowColumn, kProductionColumn, kRoutingColumn,
                                                     kActualExchangeColumn, kEffectiveRainfallColumn};
inline constexpr ResultDescription kGr6jColumns[] = {
    kFlowColumn,
    kProductionColumn,
    kRoutingColumn,
    result("exponential_store", "exponential store level Exp at the end of the step (may be negative)", from_values(),
           exactly(1)),
    kActualExchangeColumn,
    kEffectiveRainfallColumn};
inline constexpr ResultDescription kGr1aColumns[] = {kFlowColumn};
// The columns a model fed by the snow routine adds after its base model's
// (orvalis_snow_model_run).
#define ORVALIS_SNOW_COLUMNS                                                                                       \
    result("precipitation", "the layers' mean precipitation, after the elevation gradient", from_values(),         \
           exactly(1)),                                                                                            \
        result("liquid_water", "the layers' mean liquid water (rain and melt), the model's rainfall", from_values(), \
               exactly(1)),                                                                                        \
        result("snowpack", "the layers' mean snowpack at the end of the step (mm water equivalent)", from_values(),  \
               exactly(1))
inline constexpr ResultDescription kGr4jSnowColumns[] = {kGr4jColumns[0], kGr4jColumns[1], kGr4jColumns[2],
                                                         kGr4jColumns[3], kGr4jColumns[4], ORVALIS_SNOW_COLUMNS};
inline constexpr ResultDescription kGr5jSnowColumns[] = {kGr5jColumns[0], kGr5jColumns[1], kGr5jColumns[2],
                                                         kGr5jColumns[3], kGr5jColumns[4], ORVALIS_SNOW_COLUMNS};
inline constexpr ResultDescription kGr6jSnowColumns[] = {kGr6jColumns[0], kGr6jColumns[1], kGr6jColumns[2],
                                                         kGr6jColumns[3], kGr6jColumns[4], kGr6jColumns[5],
                                                         ORVALIS_SNOW_COLUMNS};
#undef ORVALIS_SNOW_COLUMNS
inline constexpr int kMaxColumns = 9;

// One entry of a state file: its key and its number of values (1: a
// number, more: an array), in the order of the state's layout.
struct StateField {
    const char* key;
    int count;
};

// One model.
struct Model {
    int code;             // ORVALIS_MODEL_GR4J ...
    const char* name;     // as on the command line and in calibration records: "gr4j"
    const char* function; // toolbox function: "GR4J"
    int parameters;       // 1 to kMaxParameters
    ModelParameter parameter[kMaxParameters];
    const char* param_names; // "X1,X2,X3,X4"
    double default_step;     // hours: 24 for GR4J, 720 (a month of 30 days) for GR2M, 8760 for GR1A
    int state_length;        // ORVALIS_GR4J_STATE_LENGTH ...
    // What a refused time step should have been, as the toolbox functions
    // word it: "A positive number of hours expected[, dividing the day when
    // below 24]."
    const char* expected_step;
    // The fill fractions a run from no state starts from: 2 (production
    // and routing stores) or 0 (GR1A, which has no store to fill).
    int fills;
    int columns; // results of a run
    const ResultDescription* column;
    int state_fields; // entries of its state file
    const StateField* state_field;
    int (*initial_state)(const double* params, const double* fill, double* state);
    // Runs n steps from state; series[k] receives column k (any may be
    // null), the run's routine's results in the order of the columns.
    int (*run)(int n, double step, const double* params, const double* P, const double* E, double* state,
               double* const* series);
    // A model fed by the snow routine: the model it feeds (null for the
    // others). Its initial_state and run are null: its runs take the
    // temperature and the layers too (snow_initial_state, snow_run), and
    // its state_length is its base model's, the snow state of its layers
    // after it (state_length_of).
    const Model* base;
};

// Every model, in the order of their codes.
extern const Model kModels[5];

// The models fed by the snow routine, one per model it feeds (GR4J, GR5J
// and GR6J, daily or at GR4J's sub-daily steps): the table of couplings.
// Each takes its base model's parameters then C1 and C2, its columns then
// the snow routine's, its state then the snow state; the names are the
// base model's with "+snow" ("gr4j+snow", "GR4J+SNOW").
extern const Model kSnowModels[3];

// The state length of a run of model on layers elevation layers (the
// model's own for a model without snow).
int state_length_of(const Model& model, int layers);

// The snow routine's options for layers at elevations (m) under a series at
// reference (m): the routine's defaults otherwise (orvalis_snow_defaults).
// elevations must outlive the result.
orvalis_snow_parameters snow_layers(const std::vector<double>& elevations, double reference);

// The model of a name in any case among every model, those fed by the snow
// routine included ("gr4j+snow"), or nullptr.
const Model* any_model_named(const std::string& name);
extern const Model& kGR4J;
extern const Model& kGR2M;

// The model of a code, or nullptr.
const Model* model_of_code(int code);

// The model of a name in any case ("gr4j", "GR4J"), or nullptr.
const Model* model_named(const std::string& name);

// Whether the model runs at the step (hours; see orvalis_model_accepts_step).
bool accepts_step(const Model& model, double step);

// The model runs a calibration makes when given no number (orvalis_default_runs).
int default_runs(const Model& model);

// The default search bounds of the parameters at the step, one pair per
// parameter (orvalis_default_bounds).
void default_bounds(const Model& model, double step, std::vector<double>& lower, std::vector<double>& upper);

// The warm-up of a run or a calibration given none: the first year,
// round(8760 / step) steps, or 12 for a GR2M step that is not a number
// (monthly).
double first_year_steps(double step);

// The state a run starts from, written to state (state_length values): a
// copy of start when it holds count = state_length values, else the state
// its fill fractions give (kDefaultFill when start is null). Returns
// the status of the model's initial_state (ORVALIS_OK for a copy).
int starting_state(const Model& model, const double* params, const double* start, std::size_t count,
                   double* state);

// One efficiency criterion: its code, its name ("NSE") and whether a
// calibration can maximise it (BIAS only judges).
struct Criterion {
    int code;
    const char* name;
    bool calibrated;
};
extern const Criterion kCriteria[5];

// The criterion of a name in any case, or nullptr; calibrated_only leaves
// out those no calibration uses.
const Criterion* criterion_named(const std::string& name, bool calibrated_only = false);

// The names of the criteria (of those a calibration uses), upper case.
std::vector<std::string> criterion_names(bool calibrated_only);

// One flow transform: its code and its name ("none", "sqrt", "log", "inv"),
// or a composite of two, on which a criterion is the mean of its values on
// each ("none+log": NSE on flows and on log flows, say). The simple ones
// come first, ORVALIS_TRANSFORMS of them.
struct Transform {
    int code;
    const char* name;
};
extern const Transform kTransforms[ORVALIS_TRANSFORM_CODES];

// Why a criterion on a transform misleads, or nullptr when it does not:
// KGE, KGE2 and BIAS on log flows (or on a composite with a log part),
// whose bias ratio, and KGE2's variability ratio, divide by the mean of the
// log flows. That mean depends on the flow units and lies near 0 for flows
// near 1, so the ratios blow up or change sign (Santos, Thirel and Perrin
// 2018, HESS 22, 4583-4591). The remedy they give: judge low flows with
// these criteria on square-root or inverse flows, or with NSE on log flows.
const char* criterion_warning(int criterion, int transform);

// The transform of a name in any case, or nullptr; every name.
const Transform* transform_named(const std::string& name);
std::vector<std::string> transform_names();

} // namespace orvalis

#endif
