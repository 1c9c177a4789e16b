/*
 * Builds a calibration problem over a whole series, reruns the model with given parameters, and
 * explains in words why a problem has nothing to calibrate on. One orvalis_calibration links the
 * steps: whole_series_calibration fills it, a caller may adjust it, and nothing_to_fit and
 * calibrated_flows read it without changing it. The NothingToFit returned tests true when there is
 * a reason, and nothing_to_fit_text makes its sentence from that alone, with no further look at
 * the data.
 */
#include "catalog/calibration_problem.h"

#include <cmath>
#include <cstring>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orvalis {

orvalis_calibration whole_series_calibration(const Model& model, double step, int n, const double* P,
                                             const double* E, const double* Qobs, const double fill[2],
                                             int warmup, int criterion, int transform)
{
    // The braces zero the whole structure, so members not set below, snow among them, stay null or
    // 0. A model with a base needs snow set by the caller before calibrated_flows.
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
    // nothing_to_fit reads two null bounds as the sign that the defaults apply, and checks X4 only
    // then.
    problem.lower = nullptr;
    problem.upper = nullptr;
    problem.seed = 0;
    problem.max_runs = 0;
    return problem;
}

int calibrated_flows(const Model& model, const orvalis_calibration& problem, const double* params, double* Q)
{
    if (model.base) {
        // The melt thresholds of the steps the calibration ran, as its runs.
        if (problem.snow == nullptr) return ORVALIS_E_ARGUMENT;
        std::vector<double> state(static_cast<std::size_t>(state_length_of(model, problem.snow->layers)));
        // The initial state uses problem.end steps while the run below goes on to problem.n. With
        // end set below n, the later steps thus leave the initial state as it was in the
        // calibration.
        const int status = orvalis_snow_model_initial_state(model.code, params, problem.fill, problem.snow,
                                                            problem.step, problem.end, problem.P, problem.T, nullptr,
                                                            state.data());
        if (status != ORVALIS_OK) return status;
        double* const series[kMaxColumns] = {Q};
        return orvalis_snow_model_run(model.code, problem.n, problem.step, params, problem.snow, problem.P, problem.E,
                                      problem.T, state.data(), series, nullptr);
    }
    std::vector<double> state(static_cast<std::size_t>(model.state_length));
    const int status = model.initial_state(params, problem.fill, state.data());
    if (status != ORVALIS_OK) return status;
    double* const series[kMaxColumns] = {Q};
    return model.run(problem.n, problem.step, params, problem.P, problem.E, state.data(), series);
}

// The checks go from observations to rainfall to X4 and the first that fails decides the answer;
// if none does, kind stays none.
NothingToFit nothing_to_fit(const orvalis_calibration& problem)
{
    NothingToFit why;
    why.transform = problem.transform;
    // A warm-up at or past end leaves the loop empty, so it is refused as few_observed before
    // first is used as an offset.
    const int first = problem.warmup < 0 ? 0 : problem.warmup;
    const int end = problem.end;
    // The observations the criteria use: finite numbers of at least 0.
    int observed = 0;
    double low = 0.0, high = 0.0;
    for (int i = first; i < end; ++i) {
        const double q = problem.Qobs[i];
        // NaN and negative values are passed over: -1, NaN, 0, 2.5 count as two flows with low 0
        // and high 2.5.
        if (!(std::isfinite(q) && q >= 0.0)) continue;
        if (observed == 0 || q < low) low = q;
        if (observed == 0 || q > high) high = q;
        ++observed;
    }
    if (observed < 2) {
        why.kind = NothingToFit::few_observed;
        why.observed = observed;
        return why;
    }
    if (low == high) {
        why.kind = NothingToFit::constant_observed;
        why.constant = low;
        return why;
    }
    // The sums of the observations against themselves, as the criteria
    // gather them: their transformed values, their means, their spread and
    // the sum of their squares must all be finite.
    // A composite transform needs both of its parts so.
    int parts[2] = {-1, -1};
    const int count = orvalis_transform_parts(problem.transform, &parts[0], &parts[1]);
    for (int k = 0; k < count; ++k) {
        orvalis_criteria_sums sums;
        orvalis_criteria_start(parts[k], &sums);
        const double* obs = problem.Qobs + first;
        // The observations stand in for both series, and are added again in full for as long as
        // orvalis_criteria_next_pass asks for another pass.
        do orvalis_criteria_add(&sums, end - first, obs, obs);
        while (orvalis_criteria_next_pass(&sums));
        // A sum of squares is the spread about the mean plus steps times the squared mean: 1, 2, 3
        // give 2 + 3 * 4 = 14, which is 1 + 4 + 9.
        const double squares = sums.var_obs + static_cast<double>(sums.steps) * sums.mean_obs * sums.mean_obs;
        // A reason here is the observations' own: eps of the log or inverse
        // transform underflowing, or values outside the transform's domain;
        // Observations whose transformed value is not finite are not used.
        if (sums.reason != 0 || !sums.obs_domain || sums.steps < 2 || !std::isfinite(sums.sum_obs) ||
            !std::isfinite(sums.var_obs) || !std::isfinite(squares)) {
            why.kind = NothingToFit::overflow;
            // The part that failed, not the composite, so that the text names the right one.
            why.transform = parts[k];
            return why;
        }
    }
    bool rain = false;
    for (int i = 0; i < end && !rain; ++i) rain = std::isfinite(problem.P[i]) && problem.P[i] > 0.0;
    if (!rain) {
        why.kind = NothingToFit::no_rainfall;
        return why;
    }
    const Model* model = model_of_code(problem.model);
    // The parameter count is tested before parameter[3] is read, and the name decides because a
    // fourth parameter may be something other than X4.
    if (!problem.lower && !problem.upper && model && model->parameters > 3 &&
        std::strcmp(model->parameter[3].name, "X4") == 0) {
        double low[ORVALIS_MAX_PARAMETERS], high[ORVALIS_MAX_PARAMETERS];
        // A count above 3 shows that high[3] was filled. With X4 at most 20 days, a step of 720 h
        // gives 480 / 720 = 0.667 steps, which is under 1.
        if (orvalis_default_bounds(problem.model, problem.step, low, high) > 3 && high[3] < 1.0) {
            why.kind = NothingToFit::time_base_under_a_step;
            why.step = problem.step;
            why.low = low[3];
            why.high = high[3];
        }
    }
    return why;
}

namespace {

// The shortest text of v that reads back the same.
std::string shortest(double v)
{
    char text[64];
    // Seventeen digits are enough to read any finite double back. 0.25 fails at one digit and
    // stops at two.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v) break;
    }
    return text;
}

// v to six significant digits, as a reader takes it in: 720, 0.666667.
std::string six_digits(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

} // namespace

std::string nothing_to_fit_text(const NothingToFit& why, const std::string& period, const std::string& run)
{
    switch (why.kind) {
    case NothingToFit::none: break;
    case NothingToFit::few_observed:
        return period + " holds " + std::to_string(why.observed) + (why.observed == 1 ? " observed flow" : " observed flows") +
               "; calibration needs 2 or more";
    case NothingToFit::constant_observed:
        return "every observed flow of " + period + " is " + shortest(why.constant) +
               ": flows without variance leave no criterion to calibrate on";
    case NothingToFit::overflow: {
        const char* name = orvalis_transform_name(why.transform);
        return std::string("the observed flows of ") + period +
               (why.transform == ORVALIS_TRANSFORM_NONE ? std::string()
                                                        : std::string(", transformed (") + name + "),") +
               " or their squares are beyond the range of doubles: give the flows in other units";
    }
    case NothingToFit::no_rainfall:
        return run + " holds no rainfall (every value is missing or 0): nothing for the model to fit";
    case NothingToFit::time_base_under_a_step:
        return "at a step of " + six_digits(why.step) + " h the default bounds of X4 are " + six_digits(why.low) +
               " to " + six_digits(why.high) +
               " steps, under one step (X4 is at most 20 days): the unit hydrographs' time base cannot be fitted; "
               "give bounds of your own, or calibrate GR2M at monthly steps";
    }
    return "";
}

} // namespace orvalis
