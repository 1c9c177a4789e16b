// Baselines of the GR4J benchmarks: the time stepping as it was computed
// with the C library's tanh and pow (which pick a variant by CPU) and the
// unit hydrographs shifted by one position a step; and the floor of the
// time stepping, every step without its unit hydrograph sweep.
#ifndef ORVALIS_BENCH_GR4J_BASELINE_STEPS_H
#define ORVALIS_BENCH_GR4J_BASELINE_STEPS_H

#include "internal/gr4j_steps.h"

// The active-ordinates sweep of gr4j_steps, from stores emptied by
// gr4j_empty_stores, with std::tanh and std::pow.
void gr4j_libm_steps(const Gr4jSetup& setup, Gr4jStores& stores, int n, const double* P, const double* E,
                     double* R_out, double* S_out, double* Q_out, double* F_out, double* Pr_out);

// Which elementary functions a floor is computed with.
enum class Gr4jFunctions { deterministic, libm };

// The floor: the steps of gr4j_steps (the production store, percolation,
// exchange and routing store, their elementary functions on the arguments
// of a run) with unit hydrographs that carry nothing from step to step:
// what leaves each is its first ordinate times the step's effective
// rainfall. What no sweep of the contents can bring a step below.
void gr4j_floor_steps(Gr4jFunctions functions, const Gr4jSetup& setup, Gr4jStores& stores, int n,
                      const double* P, const double* E, double* R_out, double* S_out, double* Q_out,
                      double* F_out, double* Pr_out);

#endif
