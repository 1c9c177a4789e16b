// The models the fitting functions run and calibrate (CALIBRATE and the
// state runs GR4JSTATE, GR2MSTATE): their routines, the time steps they
// take and the warm-up a calibration takes when none is given. Shared by
// the Scilab 6 gateway and the Python functions, each refusing in its own
// words.
#ifndef ORVALIS_CATALOG_FITTING_MODELS_H
#define ORVALIS_CATALOG_FITTING_MODELS_H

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

// The warm-up of a calibration given none: the first year, round(8760 /
// step) steps, or 12 for a GR2M step that is not a number (monthly).
double first_year_steps(double step);

} // namespace orvalis

#endif
