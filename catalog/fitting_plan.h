// The call plan of the functions for fitting and judging the models
// (CRITERIA, CALIBRATE, GR4JSTATE, GR2MSTATE, GR5J, GR6J, GR1A): from their
// descriptions and
// the inputs a surface has fetched, the checks of the inputs' shapes, then
// of their values, which give the values a run needs (the model, the time
// step, the warm-up, the criteria...), and the refusals of the statuses the
// routines answer. The surfaces (the Scilab 6 gateway, Python) fetch the
// inputs, allocate the results and word the refusals (worded_refusal).
//
// Shapes are checked in input order, then values in input order; a shape
// that depends on the model another input names (the bounds of a
// calibration) is checked right after that name.
#ifndef ORVALIS_CATALOG_FITTING_PLAN_H
#define ORVALIS_CATALOG_FITTING_PLAN_H

#include "catalog/call_plan.h"
#include "catalog/catalog.h"
#include "catalog/model_table.h"
#include "orvalis.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvalis {

// [v, comp, why] = CRITERIA(Qsim, Qobs, names, transform, warmup)
extern const FunctionDescription CRITERIA_function;
// [X, value, runs, Q] = CALIBRATE(model, step, P, E, Qobs, warmup, criterion, transform, fill)
extern const FunctionDescription CALIBRATE_function;
// CALIBRATE with the search's own inputs after the fill: the seed, the
// allowance of model runs, the lower and the upper bounds, then those of a
// model fed by the snow routine: the temperature series, the layers' mean
// elevations, the reference elevation, the precipitation gradient and the
// lapse rate (Python, and the options of the Scilab CALIBRATE).
extern const FunctionDescription CALIBRATE_search_function;
// page = REPORT(page, model, step, X, P, E, Qobs, dates): the report page
// of a run, written by the surface through the io layer.
extern const FunctionDescription REPORT_function;
// REPORT with the inputs of a model fed by the snow routine after the
// dates: the temperature series, the layers' mean elevations, the reference
// elevation, the precipitation gradient and the lapse rate (the options of
// the Scilab REPORT, as CALIBRATE's).
extern const FunctionDescription REPORT_snow_function;
// [Q, S, R, F, Pr, state] = GR4JSTATE(step, X, P, E, start), and GR2MSTATE.
extern const FunctionDescription GR4JSTATE_function;
extern const FunctionDescription GR2MSTATE_function;
// The models with no toolbox function of the classic gateway, as state
// functions returning the columns of their runs (the model table's) and
// the state: [Q, S, R, F, Pr, state] = GR5J(step, X, P, E, start),
// [Q, S, R, Exp, F, Pr, state] = GR6J(...), [Q, state] = GR1A(...).
extern const FunctionDescription GR5J_function;
extern const FunctionDescription GR6J_function;
extern const FunctionDescription GR1A_function;

// The models fed by the snow routine as state functions:
// [Q, S, R, F, Pr, Psnow, liquid, snowpack, packs, state] =
//     GR4JSNOW(step, X, Z, Zref, P, E, T, start, gradient, lapse),
// and GR5JSNOW, GR6JSNOW (GR6J's six columns first): the model's columns,
// the snow routine's three (the model table's), the pack of each layer at
// the end of each step (n-by-N) and the state the run ends in. start: the
// two fill fractions (the melt thresholds then come from this run's P and
// T, as on the command line) or a whole state; the precipitation gradient
// and the lapse rate of the layers (the routine's defaults when left out;
// options of the Scilab functions).
extern const FunctionDescription GR4JSNOW_function;
extern const FunctionDescription GR5JSNOW_function;
extern const FunctionDescription GR6JSNOW_function;
const FunctionDescription& snow_state_function(const Model& model);
const FunctionDescription* snow_state_function_named(const std::string& name);

// The state function of a model (GR4JSTATE for GR4J, GR5J for GR5J ...),
// and the state function of a name (exactly as written), or nullptr.
const FunctionDescription& state_function(const Model& model);
const FunctionDescription* state_function_named(const std::string& name);

// The forcing routines, described and checked like the fitting functions:
// [pe] = PEOUDIN(lat, T, start): PE of Oudin et al. from daily temperatures;
// [liquid, packs, state] = SNOW(C1, C2, Z, Zref, P, T, step, state,
// gradient, lapse): the degree-day snow routine on elevation layers.
extern const FunctionDescription PEOUDIN_function;
extern const FunctionDescription SNOW_function;

// The ensemble forecasts, their options as the command line's:
// [quantiles, climatology, persistence, members, raw] = FORECAST(model, X, dates, P, E, Qobs, issue, members,
//     leads, seed, correct, fill);
// [scores, rows, summary] = HINDCAST(model, X, dates, P, E, Qobs, period, every, members, leads, seed,
//     correct, fill).
extern const FunctionDescription FORECAST_function;
extern const FunctionDescription HINDCAST_function;

// One input of a fitting function as a surface fetched it.
struct FittingInput {
    // An optional input given (not left out, nor given as the surface's
    // mark of a default); a required input is always read.
    bool given = false;
    std::size_t count = 0;       // elements
    bool vector = false;         // a row, a column or empty, as the host sees it
    bool scalar = false;         // a single value, as the host sees it
    bool two_dimensional = true; // a matrix (strings: false refuses "A matrix of strings expected.")
    const double* values = nullptr;
    std::vector<std::string> texts;
};

// What the checks of the values give a run.
struct FittingCall {
    const Model* model = nullptr;
    double step = 0.0;
    int steps = 0;                        // elements of the main series
    int warmup = 0;
    std::vector<int> criteria;            // CRITERIA: the criteria asked for
    int criterion = ORVALIS_NSE;          // CALIBRATE: the criterion maximised
    int transform = ORVALIS_TRANSFORM_NONE;
    double fill[2] = {kDefaultFill[0], kDefaultFill[1]};
    unsigned long long seed = 0;
    int max_runs = 0;                     // 0: the model's default
    double latitude = 0.0;                // PEOUDIN: radians
    double start = 0.0;                   // PEOUDIN: the start date code (0: 1 January 1900)
    int members = ORVALIS_FORECAST_MEMBERS; // FORECAST, HINDCAST
    int leads = ORVALIS_FORECAST_LEADS;
    int every = 1;
};

// The shapes, then the values, of the inputs in[] (indexed like the
// description's inputs); call receives what the values give.
Refusal plan_fitting_call(const FunctionDescription& f, const FittingInput* in, FittingCall* call);

// The sets a refused name should be in, as the refusals word them:
// {"GR4J", "GR2M"}, the criteria ({"NSE", ...}, those a calibration uses
// when calibrated_only), the flow transforms.
std::string model_set(bool snow = false); // snow: the models fed by the snow routine too
std::string criterion_set(bool calibrated_only);
std::string transform_set();

// A status of a routine that no input explains.
Refusal internal_error(const FunctionDescription& f, int status);

// The status of the state a state run starts from (starting_state), of
// the state run, of a calibration (and of its calibrated flows).
Refusal start_state_refusal(const FunctionDescription& f, int status);
Refusal state_run_refusal(const FunctionDescription& f, const Model& model, int status);
Refusal calibration_refusal(const FunctionDescription& f, const Model& model, int status);
// A calibration problem that leaves nothing to fit (nothing_to_fit), the
// observed flows or the rainfall blamed; its steps are those of the
// caller's series from step first (0-based) on.
Refusal nothing_to_fit_refusal(const FunctionDescription& f, const orvalis_calibration& problem, int first);
// The state run's refusal saying, for a state out of its domain, which
// entry of the state (a state_length copy of it) is out and why ("the
// production store level S, 400, exceeds X1 = 350"), the run's time step
// and parameters X given.
Refusal state_run_refusal(const FunctionDescription& f, const Model& model, int status, double step,
                          const double* X, const double* state);

// The statuses of the forcing routines: orvalis_pe_oudin's, and the snow
// routine's (its initial state from thresholds given when thresholds).
Refusal pe_oudin_refusal(const FunctionDescription& f, int status);
Refusal snow_refusal(const FunctionDescription& f, int status, bool thresholds);

// The inputs of the snow layers, shared by every function that takes them
// (SNOW, the snow-coupled runs, CALIBRATE's search, REPORT): the layers'
// elevations and the series' reference elevation.
constexpr InputDescription layer_elevations_input()
{
    return fitting_input("mean elevations of the equal-area layers, m", VectorRule::non_empty)
        .valued(ValueRule::elevations);
}
constexpr InputDescription reference_elevation_input()
{
    return fitting_input("reference elevation of the precipitation and temperature, m", VectorRule::scalar)
        .valued(ValueRule::elevation);
}
// The snow routine's precipitation gradient and temperature lapse rate,
// the last two inputs of the functions that take the layers (SNOW, the
// snow-coupled runs, CALIBRATE's search): optional, the routine's defaults
// when left out (orvalis_snow_defaults).
constexpr InputDescription precipitation_gradient_input()
{
    return fitting_input("precipitation gradient, per metre", VectorRule::scalar)
        .valued(ValueRule::precipitation_gradient)
        .left_out_allowed();
}
constexpr InputDescription lapse_rate_input()
{
    return fitting_input("temperature lapse rate, degrees C per metre", VectorRule::scalar)
        .valued(ValueRule::lapse_rate)
        .left_out_allowed();
}

// The snow routine's parameters for the inputs in[] of a SNOW call: C1,
// C2, the layers, the reference elevation, the precipitation gradient and
// the lapse rate given, the others at their defaults; the elevations point
// into the inputs.
orvalis_snow_parameters snow_parameters(const FittingInput* in);

// The snow routine's options of a snow-coupled run or calibration: its
// defaults, with the layers, the reference elevation, the precipitation
// gradient and the lapse rate of the inputs in[] (the elevations point into
// them); no layer when the layers are not given.
orvalis_snow_parameters snow_layers_of(const FunctionDescription& f, const FittingInput* in);

// The precipitation gradient and the lapse rate of the inputs in[] of f
// into p, where given; p keeps its own where they are left out.
void take_gradient_and_lapse_rate(const FunctionDescription& f, const FittingInput* in, orvalis_snow_parameters* p);

// The status of a snow-coupled model's initial state or run.
Refusal snow_model_refusal(const FunctionDescription& f, const Model& model, int status);

// The state a run of GR4JSNOW, GR5JSNOW or GR6JSNOW (inputs in[]: step, X,
// Z, Zref, P, E, T, start, ...) starts from: the whole state given, or the
// fill fractions given (or the defaults) with the melt thresholds of the
// run's P and T; then checked, with the step and the parameters, by a run
// of no step. The refusal of either, if any.
Refusal snow_model_start_state(const FunctionDescription& f, const FittingCall& plan, const FittingInput* in,
                               const orvalis_snow_parameters& snow, std::vector<double>& state);

// The state a SNOW call starts from: the whole state given, the thresholds
// given (empty packs), or when it gives none the thresholds of its own
// series. Returns the routine's status.
int snow_start_state(const orvalis_snow_parameters& p, const FittingCall& call, const FittingInput* in, double* state);

// A series result of n values (sized by the main series) within the cap
// on result sizes.
Refusal series_within_cap(const FunctionDescription& f, std::size_t n);

} // namespace orvalis

#endif
