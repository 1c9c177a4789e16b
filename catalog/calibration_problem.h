// The calibration CALIBRATE makes, on every surface that offers it: the
// problem over a whole series, the warm-up it takes when none is given, and
// the flows of the calibrated run.
#ifndef ORVALIS_CATALOG_CALIBRATION_PROBLEM_H
#define ORVALIS_CATALOG_CALIBRATION_PROBLEM_H

#include "catalog/model_table.h"
#include "orvalis.h"

namespace orvalis {

// The calibration of model over the n steps of P, E and Qobs from the fill
// fractions, the criterion judged from step warmup to the end of the
// series: the model's default bounds, seed 0 and number of runs (a caller
// may set its own after).
orvalis_calibration whole_series_calibration(const Model& model, double step, int n, const double* P,
                                             const double* E, const double* Qobs, const double fill[2],
                                             int warmup, int criterion, int transform);

// The flows Q (problem.n values) of a run of params over the problem's
// whole series from its fill fractions; the status of the run.
int calibrated_flows(const Model& model, const orvalis_calibration& problem, const double* params, double* Q);

} // namespace orvalis

#endif
