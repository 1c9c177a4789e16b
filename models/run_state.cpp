// Runs of GR4J and GR2M that start from a full state and return the state
// at their end, so that a run split at any step and continued equals the
// unsplit run to the bit; the state a run from fill fractions starts from.
#include "internal/gr4j_steps.h"
#include "models/gr2m_steps.h"
#include "models/state_checks.h"
#include "orvalis.h"

#include <cmath>

extern "C" {

// Turns a caller's flat state array into store levels and unit hydrograph contents, advances them
// over a series, and packs the end values back for the next call. An initial-state routine fills
// that array from two fill fractions, and a run routine then takes it over and updates it in
// place. Both check their inputs before writing, so a refused call leaves the state as it was. The
// refusal comes back as a status code, which can be turned into text here.
const char* orvalis_status_message(int status)
{
    switch (status) {
    case ORVALIS_OK: return "success";
    case ORVALIS_E_STEP: return "time step refused: it must be a positive number of hours, dividing the day below 24";
    case ORVALIS_E_PARAMS: return "a parameter is not a finite number";
    case ORVALIS_E_STATE: return "a state entry is out of its domain";
    case ORVALIS_E_ARGUMENT: return "invalid argument";
    case ORVALIS_E_BOUNDS: return "bounds must be finite numbers with lower <= upper";
    case ORVALIS_E_PERIOD: return "the evaluation period is empty or outside the series";
    case ORVALIS_E_MEMORY: return "not enough memory for the scratch space";
    case ORVALIS_E_RECORD: return "the record before the issue date is shorter than a year or leaves the rain generator's table unestimated";
    }
    return "unknown status";
}

int orvalis_gr4j_initial_state(const double* params, const double* fill, double* state)
{
    if (!params || !fill || !state) return ORVALIS_E_ARGUMENT;
    if (!all_finite(params, 4)) return ORVALIS_E_PARAMS;
    if (std::isnan(fill[0]) || std::isnan(fill[1])) return ORVALIS_E_STATE;
    // Clears the missing-value count and both hydrographs' contents along with the levels, so only
    // the two stores start with water.
    for (int i = 0; i < ORVALIS_GR4J_STATE_LENGTH; ++i) state[i] = 0.0;
    // A capacity of 350 at a fraction of 0.3 gives a level of 105.
    state[0] = gr4j_capacity(params[0]) * gr4j_fill_fraction(fill[0]);
    state[1] = gr4j_capacity(params[2]) * gr4j_fill_fraction(fill[1]);
    return ORVALIS_OK;
}

int orvalis_gr4j_run(int n, double step, const double* params, const double* P, const double* E,
                     double* state, double* Q, double* S, double* R, double* F, double* Pr)
{
    // With n = 0 the series may be null and the checks below still run; the snow-coupled models
    // probe a state this way.
    if (n < 0 || !params || !state || (n > 0 && (!P || !E))) return ORVALIS_E_ARGUMENT;
    if (!gr4j_step_divides_day(step)) return ORVALIS_E_STEP;
    if (!all_finite(params, 4)) return ORVALIS_E_PARAMS;
    Gr4jSetup setup;
    // Must precede the state checks, which take the store capacities from the setup.
    gr4j_setup(step, params, setup);

    const double* uh1 = state + 3;
    const double* uh2 = uh1 + ORVALIS_GR4J_UH1_LENGTH;
    if (!level_ok(state[0], setup.X1()) || !level_ok(state[1], setup.X3()) || !missing_count_ok(state[2]))
        return ORVALIS_E_STATE;
    // One call covers both hydrographs because uh2 starts right where uh1 ends.
    if (!contents_ok(uh1, ORVALIS_GR4J_UH1_LENGTH + ORVALIS_GR4J_UH2_LENGTH)) return ORVALIS_E_STATE;

    Gr4jStores stores;
    stores.S = state[0];
    stores.R = state[1];
    // The cast loses nothing: missing_count_ok accepted only whole numbers from 0 to 5.
    stores.missing = static_cast<int>(state[2]);
    for (int i = 0; i < ORVALIS_GR4J_UH1_LENGTH; ++i) stores.s1[i] = uh1[i];
    // The entry past the carried contents is not part of the state, so it is set to 0 here.
    stores.s1[ORVALIS_GR4J_UH1_LENGTH] = 0.0;
    for (int i = 0; i < ORVALIS_GR4J_UH2_LENGTH; ++i) stores.s2[i] = uh2[i];
    stores.s2[ORVALIS_GR4J_UH2_LENGTH] = 0.0;

    // The two counts cover contents the state brought in. The outputs go in as R, S, Q, not in
    // this function's order Q, S, R; all are double pointers, so the compiler would not catch a
    // swap.
    gr4j_steps(setup, UnitHydrographSweep::active_ordinates, stores,
               active_ordinates(stores.s1, ORVALIS_GR4J_UH1_LENGTH), active_ordinates(stores.s2, ORVALIS_GR4J_UH2_LENGTH),
               n, P, E, R, S, Q, F, Pr);

    state[0] = stores.S;
    state[1] = stores.R;
    state[2] = stores.missing;
    for (int i = 0; i < ORVALIS_GR4J_UH1_LENGTH; ++i) state[3 + i] = stores.s1[i];
    for (int i = 0; i < ORVALIS_GR4J_UH2_LENGTH; ++i) state[3 + ORVALIS_GR4J_UH1_LENGTH + i] = stores.s2[i];
    return ORVALIS_OK;
}

int orvalis_gr2m_initial_state(const double* params, const double* fill, double* state)
{
    if (!params || !fill || !state) return ORVALIS_E_ARGUMENT;
    if (!all_finite(params, 2)) return ORVALIS_E_PARAMS;
    if (std::isnan(fill[0]) || std::isnan(fill[1])) return ORVALIS_E_STATE;
    state[0] = gr2m_capacity(params[0]) * gr2m_fill_fraction(fill[0]);
    // The second store's capacity is a constant, so params[1] does not affect the initial state
    // beyond the finite check.
    state[1] = kGr2mRoutingScale * gr2m_fill_fraction(fill[1]);
    state[2] = 0.0;
    return ORVALIS_OK;
}

int orvalis_gr2m_run(int n, double step, const double* params, const double* P, const double* E,
                     double* state, double* Q, double* S, double* R, double* F, double* Pr)
{
    if (n < 0 || !params || !state || (n > 0 && (!P || !E))) return ORVALIS_E_ARGUMENT;
    if (step <= 0.0) return ORVALIS_E_STEP;
    if (!all_finite(params, 2)) return ORVALIS_E_PARAMS;
    Gr2mSetup setup;
    gr2m_setup(step, params, setup);
    if (!level_ok(state[0], setup.X1) || !level_ok(state[1], kGr2mRoutingScale) || !missing_count_ok(state[2]))
        return ORVALIS_E_STATE;
    // Positional initialisation: the values must follow the member order of Gr2mStores.
    Gr2mStores stores{state[0], state[1], static_cast<int>(state[2])};
    gr2m_steps(setup, stores, n, P, E, R, S, Q, F, Pr);
    state[0] = stores.S;
    state[1] = stores.R;
    state[2] = stores.missing;
    return ORVALIS_OK;
}

} // extern "C"
