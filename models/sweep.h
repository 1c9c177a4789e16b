// The unit hydrograph convolutions of GR4J and of the flow routing with a
// choice of sweep, for checking and benchmarking the exported routines
// (which always use the active-ordinates sweep).
#ifndef ORVALIS_MODELS_SWEEP_H
#define ORVALIS_MODELS_SWEEP_H

enum class UnitHydrographSweep {
    active_ordinates, // only the ordinates that can be non-zero
    full_length,      // every ordinate of the fixed blocks at every step
};

// Same arguments and results as c_GR4J.
void gr4j_simulate(int n, const double* step, const double* params,
                   const double* P, const double* E, double* R_out,
                   double* S_out, double* Q_out, double* fill, double* F_out,
                   double* Pr_out, UnitHydrographSweep sweep);

// Same arguments and results as c_PROPAG.
void propag_simulate(int n, const double* mode, const double* params,
                     const double* inflow, double* outflow, double* level,
                     UnitHydrographSweep sweep);

// Number of leading ordinates that may be non-zero: past it every ordinate
// is exactly 0 and adds nothing to a convolution state.
int active_ordinates(const double* ordinates, int length);

#endif
