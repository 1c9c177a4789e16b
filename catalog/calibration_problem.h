// The calibration CALIBRATE makes, on every surface that offers it: the
// problem over a whole series, the warm-up it takes when none is given, and
// the flows of the calibrated run.
#ifndef ORVALIS_CATALOG_CALIBRATION_PROBLEM_H
#define ORVALIS_CATALOG_CALIBRATION_PROBLEM_H

#include "catalog/model_table.h"
#include "orvalis.h"

#include <string>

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

// Why a calibration problem leaves nothing to fit, on every surface: fewer
// than two observed flows in the period; observed flows that are all equal
// there (no criterion compares a run with a constant: NSE, KGE and KGE'
// divide by their spread, and an RMSE to a constant says nothing of the
// model); observed flows whose transformed values or squares leave the
// range of doubles (every run's criterion would be undefined); no rainfall
// at all over the run (every value missing or 0: the model's flows then
// come from its initial stores alone); a unit hydrograph's time base X4
// whose default bounds lie under one step (GR4J and its family at steps
// beyond 20 days: the bounds were not the caller's, and a lag shorter than
// one step cannot be told from none).
struct NothingToFit {
    enum Kind { none, few_observed, constant_observed, overflow, no_rainfall, time_base_under_a_step };
    Kind kind = none;
    int observed = 0;     // few_observed: the observed flows in the period
    double constant = 0;  // constant_observed: their one value
    int transform = ORVALIS_TRANSFORM_NONE;
    double step = 0;      // time_base_under_a_step: the step (hours) and
    double low = 0, high = 0; // X4's default bounds there (steps)
    explicit operator bool() const { return kind != none; }
};

// The rule above over the problem's steps: observations from warmup to
// end, rainfall from 0 to end.
NothingToFit nothing_to_fit(const orvalis_calibration& problem);

// The refusal in words, the period and the run named by the surface ("the
// period 1990-01-01:1999-12-31", "the run"): "the period ... holds 0
// observed flows; calibration needs 2 or more".
std::string nothing_to_fit_text(const NothingToFit& why, const std::string& period, const std::string& run);

} // namespace orvalis

#endif
