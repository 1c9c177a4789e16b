// The GR4J time stepping as it was computed with the C library's tanh and
// pow (which pick a variant by CPU), kept here as the baseline the cost of
// the deterministic elementary functions is measured against.
#ifndef ORVALIS_BENCH_GR4J_LIBM_STEPS_H
#define ORVALIS_BENCH_GR4J_LIBM_STEPS_H

#include "internal/gr4j_steps.h"

// The active-ordinates sweep of gr4j_steps, from stores emptied by
// gr4j_empty_stores, with std::tanh and std::pow.
void gr4j_libm_steps(const Gr4jSetup& setup, Gr4jStores& stores, int n, const double* P, const double* E,
                     double* R_out, double* S_out, double* Q_out, double* F_out, double* Pr_out);

#endif
