#include "catalog/calibration_problem.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace orvalis {

orvalis_calibration whole_series_calibration(const Model& model, double step, int n, const double* P,
                                             const double* E, const double* Qobs, const double fill[2],
                                             int warmup, int criterion, int transform)
{
    orvalis_calibration problem{};
    problem.model = model.code;
    problem.step = step;
    problem.n = n;
    problem.P = P;
    problem.E = E;
    problem.Qobs = Qobs;
    problem.fill[0] = fill[0];
    problem.fill[1] = fill[1];
    problem.warmup = warmup;
    problem.end = n;
    problem.criterion = criterion;
    problem.transform = transform;
    problem.lower = nullptr;
    problem.upper = nullptr;
    problem.seed = 0;
    problem.max_runs = 0;
    return problem;
}

int calibrated_flows(const Model& model, const orvalis_calibration& problem, const double* params, double* Q)
{
    std::vector<double> state(static_cast<std::size_t>(model.state_length));
    const int status = model.initial_state(params, problem.fill, state.data());
    if (status != ORVALIS_OK) return status;
    double* const series[kMaxColumns] = {Q};
    return model.run(problem.n, problem.step, params, problem.P, problem.E, state.data(), series);
}

} // namespace orvalis
