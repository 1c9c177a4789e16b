// GR1A annual rainfall-runoff model (Mouelhi et al., 2006): one parameter
// X, the flow of year k
//   Q_k = P_k (1 - 1 / (1 + ((0.7 P_k + 0.3 P_{k-1}) / (X E_k))^2)^0.5),
// the rainfall of the year before standing for the water the catchment
// still holds. The first year of a run from no state, with no year before,
// takes its own rainfall as the year before's.
#include "internal/missing_values.h"
#include "models/state_checks.h"
#include "orvalis.h"

#include <cmath>

namespace {

// The parameter as the model takes it: raised to 0.01.
double gr1a_parameter(double x)
{
    return x < 0.01 ? 0.01 : x;
}

} // namespace

extern "C" {

int orvalis_gr1a_initial_state(const double* params, const double* fill, double* state)
{
    (void)fill;
    if (!params || !state) return ORVALIS_E_ARGUMENT;
    if (!all_finite(params, 1)) return ORVALIS_E_PARAMS;
    for (int i = 0; i < ORVALIS_GR1A_STATE_LENGTH; ++i) state[i] = 0.0;
    return ORVALIS_OK;
}

int orvalis_gr1a_run(int n, double step, const double* params, const double* P, const double* E, double* state,
                     double* Q)
{
    if (n < 0 || !params || !state || (n > 0 && (!P || !E))) return ORVALIS_E_ARGUMENT;
    if (!(step >= ORVALIS_GR1A_SHORTEST_STEP && step <= ORVALIS_GR1A_LONGEST_STEP)) return ORVALIS_E_STEP;
    if (!all_finite(params, 1)) return ORVALIS_E_PARAMS;
    const bool before_known = state[1] == 1.0;
    if (!(state[1] == 0.0 || before_known) || !missing_count_ok(state[2])
        || (before_known ? !is_depth(state[0]) : state[0] != 0.0))
        return ORVALIS_E_STATE;

    const double X = gr1a_parameter(params[0]);
    double before = state[0];
    bool known = before_known;
    int missing = static_cast<int>(state[2]);
    for (int k = 0; k < n; ++k) {
        double p = P[k], e = E[k];
        replace_missing(p, e, missing);
        if (!known) before = p;
        const double demand = X * e;
        double q;
        if (p == 0.0) {
            q = 0.0;
        } else if (demand == 0.0) {
            q = p; // no evaporative demand: the whole year's rainfall runs off
        } else {
            const double ratio = (0.7 * p + 0.3 * before) / demand;
            q = p * (1.0 - 1.0 / std::sqrt(1.0 + ratio * ratio));
        }
        if (Q) Q[k] = q;
        before = p;
        known = true;
    }
    if (n > 0) {
        state[0] = before;
        state[1] = 1.0;
    }
    state[2] = missing;
    return ORVALIS_OK;
}

} // extern "C"
