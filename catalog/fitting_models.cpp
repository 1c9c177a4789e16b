/*
 * Ties the GR4J and GR2M routines to their parameter counts and state lengths, and settles for
 * either model which time steps it takes and which state a run begins from.
 */
#include "catalog/fitting_models.h"

#include "orvalis.h"

#include <cmath>

namespace orvalis {

const Model kGR4J = {ORVALIS_MODEL_GR4J, "GR4J", 4, ORVALIS_GR4J_STATE_LENGTH, orvalis_gr4j_initial_state,
                     orvalis_gr4j_run};
const Model kGR2M = {ORVALIS_MODEL_GR2M, "GR2M", 2, ORVALIS_GR2M_STATE_LENGTH, orvalis_gr2m_initial_state,
                     orvalis_gr2m_run};

bool accepts_step(const Model& model, double step)
{
    // NaN is tested on its own because NaN > 0.0 is false.
    if (model.code == ORVALIS_MODEL_GR2M) return std::isnan(step) || step > 0.0;
    // The parameters and the half-full stores serve to build a valid state, so that the step is
    // what the run below can object to.
    const double params[4] = {350.0, 0.0, 90.0, 1.7};
    const double fill[2] = {0.5, 0.5};
    double state[ORVALIS_GR4J_STATE_LENGTH];
    if (orvalis_gr4j_initial_state(params, fill, state) != ORVALIS_OK) return false;
    return orvalis_gr4j_run(0, step, params, nullptr, nullptr, state, nullptr, nullptr, nullptr, nullptr,
                            nullptr) != ORVALIS_E_STEP;
}

const char* expected_step(const Model& model)
{
    if (model.code == ORVALIS_MODEL_GR2M) return "A positive number of hours expected.";
    return "A positive number of hours expected, dividing the day when below 24.";
}

int starting_state(const Model& model, const double* params, const double* start, std::size_t count,
                   double* state)
{
    const std::size_t length = static_cast<std::size_t>(model.state_length);
    if (start != nullptr && count == length) {
        for (std::size_t i = 0; i < length; ++i) state[i] = start[i];
        return ORVALIS_OK;
    }
    double fill[2] = {0.6, 0.7};
    // A start of another length is read as fill fractions, so it must hold at least two values.
    if (start != nullptr) {
        fill[0] = start[0];
        fill[1] = start[1];
    }
    return model.initial_state(params, fill, state);
}

} // namespace orvalis
