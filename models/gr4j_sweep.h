// GR4J with a choice of convolution sweep, for checking and benchmarking the
// exported c_GR4J (which always uses the active-ordinates sweep).
#ifndef ORVALIS_MODELS_GR4J_SWEEP_H
#define ORVALIS_MODELS_GR4J_SWEEP_H

enum class UnitHydrographSweep {
    active_ordinates, // only the ordinates that can be non-zero for X4
    full_length,      // all 495 and 990 ordinates at every step
};

// Same arguments and results as c_GR4J.
void gr4j_simulate(int n, const double* step, const double* params,
                   const double* P, const double* E, double* R_out,
                   double* S_out, double* Q_out, double* fill, double* F_out,
                   double* Pr_out, UnitHydrographSweep sweep);

#endif
