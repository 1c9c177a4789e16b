// The models the fitting functions run and calibrate (CALIBRATE and the
// state runs GR4JSTATE, GR2MSTATE): their routines, the time steps they
// take and the state a run starts from. Shared by the Scilab 6 gateway and
// the Python functions.
#ifndef ORVALIS_CATALOG_FITTING_MODELS_H
#define ORVALIS_CATALOG_FITTING_MODELS_H

#include <cstddef>

namespace orvalis {

// The routines of one model.
struct Model {
    int code;          // ORVALIS_MODEL_GR4J or ORVALIS_MODEL_GR2M
    const char* name;  // "GR4J", "GR2M"
    int parameters;
    int state_length;
    int (*initial_state)(const double* params, const double* fill, double* state);
    int (*run)(int n, double step, const double* params, const double* P, const double* E, double* state,
               double* Q, double* S, double* R, double* F, double* Pr);
};

extern const Model kGR4J;
extern const Model kGR2M;

// Whether a model takes a time step: GR4J a positive number of hours
// dividing the day below 24 (a run of no step from a valid state checks
// the step and nothing else), GR2M a positive number of hours or a step
// that is not a number (monthly).
bool accepts_step(const Model& model, double step);

// What a refused time step should have been: "A positive number of hours
// expected." for GR2M, with ", dividing the day when below 24" for GR4J.
const char* expected_step(const Model& model);

// The state a run starts from, written to state (state_length values): a
// copy of start when it holds count = state_length values, else the state
// its two fill fractions give (0.6 and 0.7 when start is null). Returns the
// status of the model's initial_state (ORVALIS_OK for a copy).
int starting_state(const Model& model, const double* params, const double* start, std::size_t count,
                   double* state);

} // namespace orvalis

#endif
