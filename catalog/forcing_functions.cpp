// The forcing routines that prepare a model's inputs: PEOUDIN, the PE of
// Oudin et al. (2005) from a daily temperature series, and SNOW, the
// degree-day snow routine on elevation layers, whose liquid water is a
// model's rainfall. They take vectors either way, as the fitting functions
// do, and are checked by the same call plan (catalog/fitting_plan.h).
#include "catalog/fitting_plan.h"

namespace orvalis {

namespace {

using V = VectorRule;
using W = ValueRule;

// [pe] = PEOUDIN(lat, T, start)
const InputDescription kPeInputs[] = {
    fitting_input("latitude in radians, north positive", V::scalar).valued(W::latitude),
    fitting_input("daily mean temperatures, degrees C", V::vector),
    fitting_input("start date code YYYYMMDDhhmm of the first day", V::scalar).valued(W::start_code).left_out_allowed(),
};

const ResultDescription kPeResults[] = {
    result("pe", "potential evapotranspiration of the day, mm", from_values(), exactly(1)),
};
const int kInOrder1[] = {0};

// [liquid, packs, state] = SNOW(C1, C2, Z, Zref, P, T, step, state, gradient, lapse)
const InputDescription kSnowInputs[] = {
    fitting_input("weight C1 of the snowpack's thermal state", V::scalar).valued(W::share),
    fitting_input("degree-day melt factor C2, mm per degree C per day", V::scalar).valued(W::non_negative),
    layer_elevations_input(),
    reference_elevation_input(),
    fitting_input("precipitation series", V::vector),
    fitting_input("temperature series, degrees C", V::count_of, 4),
    fitting_input("time step in hours", V::scalar).valued(W::day_step),
    fitting_input("state the run starts from: one threshold per layer or a whole state", V::layer_state_of, 2)
        .left_out_allowed(),
    precipitation_gradient_input(),
    lapse_rate_input(),
};

const ResultDescription kSnowResults[] = {
    result("liquid_water", "the layers' mean liquid water (rain and melt), the model's rainfall", from_values(),
           exactly(1)),
    result("packs", "the snowpack of each layer at the end of the step, one column per layer", from_values(),
           from_values()),
    result("state", "the state the run ends in: packs, thermal states, thresholds", from_values(), exactly(1)),
};
const int kInOrder3[] = {0, 1, 2};

} // namespace

const FunctionDescription PEOUDIN_function = describe(0, "PEOUDIN", "orvalis_pe_oudin")
                                                 .with_inputs(kPeInputs)
                                                 .with_results(kPeResults, kInOrder1)
                                                 .with_main_series(1)
                                                 .with_series_sized_by(2);
const FunctionDescription SNOW_function = describe(0, "SNOW", "orvalis_snow_run")
                                              .with_inputs(kSnowInputs)
                                              .with_results(kSnowResults, kInOrder3)
                                              .with_main_series(4)
                                              .with_series_sized_by(5);

orvalis_snow_parameters snow_parameters(const FittingInput* in)
{
    orvalis_snow_parameters p;
    orvalis_snow_defaults(&p);
    p.C1 = in[0].values[0];
    p.C2 = in[1].values[0];
    p.layers = static_cast<int>(in[2].count);
    p.elevations = in[2].values;
    p.reference_elevation = in[3].values[0];
    take_gradient_and_lapse_rate(SNOW_function, in, &p);
    return p;
}

int snow_start_state(const orvalis_snow_parameters& p, const FittingCall& call, const FittingInput* in, double* state)
{
    const FittingInput& start = in[7];
    const std::size_t length = static_cast<std::size_t>(ORVALIS_SNOW_STATE_LENGTH(p.layers));
    if (start.given && start.count == length) {
        for (std::size_t i = 0; i < length; ++i) state[i] = start.values[i];
        return ORVALIS_OK;
    }
    const double* thresholds = start.given ? start.values : nullptr;
    return orvalis_snow_initial_state(&p, call.step, call.steps, in[4].values, in[5].values, thresholds, state);
}

} // namespace orvalis
