// Calibration of the GR models: the parameters within bounds that maximise
// an efficiency criterion (minimise RMSE) over an evaluation period after a
// warm-up. The search runs in a transformed space where the parameters act
// more evenly: logarithms of the capacities and of the time base, the
// inverse hyperbolic sine of the exchange coefficient of GR4J, GR5J and
// GR6J (which takes either sign), each mapped onto [0, 1] between its
// bounds.
#include "calibration/calibrate.h"
#include "calibration/search.h"
#include "models/gr2m_steps.h"
#include "internal/gr4j_steps.h"
#include "numerics/deterministic_math.h"
#include "orvalis.h"

#include <cmath>
#include <limits>

namespace {

using orvalis::calibration::kMaxDimensions;
constexpr int kMaxParameters = ORVALIS_MAX_PARAMETERS;
static_assert(kMaxParameters <= kMaxDimensions, "the search takes every parameter of every model at once");

constexpr double kInf = std::numeric_limits<double>::infinity();

// How one parameter maps onto [0, 1].
enum class Scale { linear, log, asinh };

double forward(Scale s, double x)
{
    switch (s) {
    case Scale::log: return orvalis::math::log(x);
    case Scale::asinh: return orvalis::math::asinh(x);
    case Scale::linear: break;
    }
    return x;
}

double backward(Scale s, double g)
{
    switch (s) {
    case Scale::log: return orvalis::math::exp(g);
    case Scale::asinh: return orvalis::math::sinh(g);
    case Scale::linear: break;
    }
    return g;
}

// The problem as the cost function sees it.
struct Objective {
    const orvalis_calibration* problem;
    double* flows;
    int parameters;
    int free_count;
    int free_index[kMaxParameters];  // parameter of each search dimension
    Scale scale[kMaxParameters];
    double g_low[kMaxParameters], g_high[kMaxParameters];
    double fixed[kMaxParameters];    // parameters with equal bounds, and the others' storage
    double best_cost;                // the best run so far and its score
    orvalis_score best_score;
    bool scored;                     // a run has been scored

    void parameters_at(const double* u, double* x) const
    {
        for (int p = 0; p < parameters; ++p) x[p] = fixed[p];
        for (int k = 0; k < free_count; ++k) {
            const int p = free_index[k];
            double v = backward(scale[p], g_low[p] + u[k] * (g_high[p] - g_low[p]));
            // Keep rounding of the maps inside the bounds.
            if (v < problem->lower[p]) v = problem->lower[p];
            if (v > problem->upper[p]) v = problem->upper[p];
            x[p] = v;
        }
    }
};

// Runs the model from the fill fractions over the steps up to the end of
// the period and scores it; flows go to the scratch space. The run of GR4J
// (GR2M) is the one orvalis_gr4j_run (orvalis_gr2m_run) makes from the
// state of the fill fractions, without building and checking a state
// array: the parameters are finite (within finite bounds) and the step was
// checked. GR5J, GR6J and GR1A run through their run-state routines from a
// state on the stack.
int score_run(const orvalis_calibration& pb, const double* x, double* flows, orvalis_score* score)
{
    int status = ORVALIS_OK;
    if (pb.model == ORVALIS_MODEL_GR4J) {
        Gr4jSetup setup;
        gr4j_setup(pb.step, x, setup);
        Gr4jStores stores;
        gr4j_empty_stores(setup, UnitHydrographSweep::active_ordinates, setup.X1() * gr4j_fill_fraction(pb.fill[0]),
                          setup.X3() * gr4j_fill_fraction(pb.fill[1]), stores);
        gr4j_steps(setup, UnitHydrographSweep::active_ordinates, stores, 0, 0, pb.end, pb.P, pb.E, nullptr,
                   nullptr, flows, nullptr, nullptr);
    } else if (pb.model == ORVALIS_MODEL_GR2M) {
        Gr2mSetup setup;
        gr2m_setup(pb.step, x, setup);
        Gr2mStores stores{setup.X1 * gr2m_fill_fraction(pb.fill[0]), kGr2mRoutingScale * gr2m_fill_fraction(pb.fill[1]),
                          0};
        gr2m_steps(setup, stores, pb.end, pb.P, pb.E, nullptr, nullptr, flows, nullptr, nullptr);
    } else if (pb.model == ORVALIS_MODEL_GR5J) {
        double state[ORVALIS_GR5J_STATE_LENGTH];
        status = orvalis_gr5j_initial_state(x, pb.fill, state);
        if (status == ORVALIS_OK)
            status = orvalis_gr5j_run(pb.end, pb.step, x, pb.P, pb.E, state, flows, nullptr, nullptr, nullptr, nullptr);
    } else if (pb.model == ORVALIS_MODEL_GR6J) {
        double state[ORVALIS_GR6J_STATE_LENGTH];
        status = orvalis_gr6j_initial_state(x, pb.fill, state);
        if (status == ORVALIS_OK)
            status = orvalis_gr6j_run(pb.end, pb.step, x, pb.P, pb.E, state, flows, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
    } else if (orvalis_snow_model_base(pb.model) >= 0) {
        double state[ORVALIS_GR6J_STATE_LENGTH + ORVALIS_SNOW_STATE_LENGTH(ORVALIS_SNOW_MAX_LAYERS)];
        status = orvalis_snow_model_initial_state(pb.model, x, pb.fill, pb.snow, pb.step, pb.end, pb.P, pb.T, nullptr,
                                                  state);
        double* series[9] = {flows};
        if (status == ORVALIS_OK)
            status = orvalis_snow_model_run(pb.model, pb.end, pb.step, x, pb.snow, pb.P, pb.E, pb.T, state, series,
                                            nullptr);
    } else {
        double state[ORVALIS_GR1A_STATE_LENGTH];
        status = orvalis_gr1a_initial_state(x, pb.fill, state);
        if (status == ORVALIS_OK) status = orvalis_gr1a_run(pb.end, pb.step, x, pb.P, pb.E, state, flows);
    }
    if (status != ORVALIS_OK) return status;
    return orvalis_criterion(pb.criterion, pb.transform, pb.end - pb.warmup, flows + pb.warmup,
                             pb.Qobs + pb.warmup, score);
}

double cost_of(const orvalis_score& s, int criterion)
{
    if (std::isnan(s.value)) return kInf;
    return criterion == ORVALIS_RMSE ? s.value : -s.value;
}

double cost(const double* u, void* context)
{
    Objective& o = *static_cast<Objective*>(context);
    double x[kMaxParameters];
    o.parameters_at(u, x);
    orvalis_score s;
    if (score_run(*o.problem, x, o.flows, &s) != ORVALIS_OK) return kInf;
    const double c = cost_of(s, o.problem->criterion);
    // The search keeps the first of equal costs, and the first run when
    // none has a finite cost; so does this.
    if (c < o.best_cost || !o.scored) {
        o.best_cost = c;
        o.best_score = s;
        o.scored = true;
    }
    return c;
}

int check(const orvalis_calibration* pb, const double* work, const orvalis_calibration_result* result)
{
    if (!pb || !result || !work || !pb->P || !pb->E || !pb->Qobs) return ORVALIS_E_ARGUMENT;
    if (orvalis_model_parameters(pb->model) == 0) return ORVALIS_E_ARGUMENT;
    if (orvalis_snow_model_base(pb->model) >= 0 && (!pb->T || !pb->snow)) return ORVALIS_E_ARGUMENT;
    if (pb->criterion != ORVALIS_NSE && pb->criterion != ORVALIS_KGE && pb->criterion != ORVALIS_KGE2 &&
        pb->criterion != ORVALIS_RMSE)
        return ORVALIS_E_ARGUMENT;
    if (pb->transform < 0 || pb->transform >= ORVALIS_TRANSFORM_CODES || pb->max_runs < 0) return ORVALIS_E_ARGUMENT;
    if (std::isnan(pb->fill[0]) || std::isnan(pb->fill[1])) return ORVALIS_E_STATE;
    if (pb->n <= 0 || pb->warmup < 0 || pb->end <= pb->warmup || pb->end > pb->n) return ORVALIS_E_PERIOD;
    if (!orvalis_model_accepts_step(pb->model, pb->step)) return ORVALIS_E_STEP;
    return ORVALIS_OK;
}

} // namespace

extern "C" {

int orvalis_model_parameters(int model)
{
    const int base = orvalis_snow_model_base(model);
    if (base >= 0) return orvalis_model_parameters(base) + 2;
    switch (model) {
    case ORVALIS_MODEL_GR4J: return 4;
    case ORVALIS_MODEL_GR2M: return 2;
    case ORVALIS_MODEL_GR5J: return 5;
    case ORVALIS_MODEL_GR6J: return 6;
    case ORVALIS_MODEL_GR1A: return 1;
    }
    return 0;
}

int orvalis_model_accepts_step(int model, double step)
{
    const int base = orvalis_snow_model_base(model);
    if (base >= 0) return orvalis_model_accepts_step(base, step);
    switch (model) {
    case ORVALIS_MODEL_GR4J:
    case ORVALIS_MODEL_GR5J:
    case ORVALIS_MODEL_GR6J: return gr4j_step_divides_day(step) ? 1 : 0;
    // GR2M counts a step that is not a number as a month.
    case ORVALIS_MODEL_GR2M: return std::isnan(step) || step > 0.0 ? 1 : 0;
    case ORVALIS_MODEL_GR1A: return step >= ORVALIS_GR1A_SHORTEST_STEP && step <= ORVALIS_GR1A_LONGEST_STEP ? 1 : 0;
    }
    return 0;
}

int orvalis_default_runs(int model)
{
    switch (model) {
    case ORVALIS_MODEL_GR4J: return 500;
    case ORVALIS_MODEL_GR2M: return 100;
    case ORVALIS_MODEL_GR5J: return 1500;
    case ORVALIS_MODEL_GR6J: return 2500;
    case ORVALIS_MODEL_GR1A: return 100;
    case ORVALIS_MODEL_GR4J_SNOW: return 1500;
    case ORVALIS_MODEL_GR5J_SNOW: return 3000;
    case ORVALIS_MODEL_GR6J_SNOW: return 4000;
    }
    return 0;
}

int orvalis_default_bounds(int model, double step, double* lower, double* upper)
{
    if (!lower || !upper) return 0;
    const int base = orvalis_snow_model_base(model);
    if (base >= 0) {
        // C1, the thermal state's weight, 0 to 1; C2, the degree-day
        // factor, 0 to 10 mm/degC/day.
        const int count = orvalis_default_bounds(base, step, lower, upper);
        lower[count] = 0.0;
        upper[count] = 1.0;
        lower[count + 1] = 0.0;
        upper[count + 1] = 10.0;
        return count + 2;
    }
    const int count = orvalis_model_parameters(model);
    if (model == ORVALIS_MODEL_GR4J || model == ORVALIS_MODEL_GR5J || model == ORVALIS_MODEL_GR6J) {
        double x4_max = 20.0 * 24.0 / step;
        if (!(x4_max <= 495.0)) x4_max = 495.0;
        if (x4_max < 0.5) x4_max = 0.5;
        // X5, the exchange threshold, from an empty to a full routing
        // store; X6, the exponential store's parameter, in mm.
        const double lo[6] = {10.0, -20.0, 1.0, 0.5, 0.0, 0.1};
        const double hi[6] = {5000.0, 20.0, 2000.0, x4_max, 1.0, 200.0};
        for (int i = 0; i < count; ++i) {
            lower[i] = lo[i];
            upper[i] = hi[i];
        }
        return count;
    }
    if (model == ORVALIS_MODEL_GR2M) {
        lower[0] = 10.0;
        upper[0] = 5000.0;
        lower[1] = 0.05;
        upper[1] = 5.0;
        return 2;
    }
    if (model == ORVALIS_MODEL_GR1A) {
        lower[0] = 0.1;
        upper[0] = 10.0;
        return 1;
    }
    return 0;
}

} // extern "C"

namespace {

// The caller's bounds in place of the defaults where it gives them; false
// when a pair is not finite or not in order.
bool take_bounds(const orvalis_calibration* problem, int parameters, double* lower, double* upper)
{
    for (int p = 0; p < parameters; ++p) {
        if (problem->lower) lower[p] = problem->lower[p];
        if (problem->upper) upper[p] = problem->upper[p];
        if (!std::isfinite(lower[p]) || !std::isfinite(upper[p]) || lower[p] > upper[p]) return false;
    }
    return true;
}

// The scale each parameter is searched on, its bounds on that scale, and
// which parameters are free (their bounds apart) or fixed at their bound.
void set_search_scales(Objective* o, const double* lower, const double* upper)
{
    for (int p = 0; p < o->parameters; ++p) {
        // Capacities, time base, the GR2M multiplier and the GR1A parameter
        // on a log scale when their bounds are positive (the GR5J and GR6J
        // threshold from 0: linear); the exchange coefficient on asinh.
        const int coupled = orvalis_snow_model_base(o->problem->model);
        const int model = coupled >= 0 ? coupled : o->problem->model;
        const bool exchange =
            (model == ORVALIS_MODEL_GR4J || model == ORVALIS_MODEL_GR5J || model == ORVALIS_MODEL_GR6J) && p == 1;
        o->scale[p] = exchange ? Scale::asinh : (lower[p] > 0.0 ? Scale::log : Scale::linear);
        o->g_low[p] = forward(o->scale[p], lower[p]);
        o->g_high[p] = forward(o->scale[p], upper[p]);
        o->fixed[p] = lower[p];
        if (lower[p] < upper[p]) o->free_index[o->free_count++] = p;
    }
}

// Whether the model is GR4J or one built on it (GR5J, GR6J): the
// searches screen and explore these alike.
bool gr4j_family(int model)
{
    if (orvalis_snow_model_base(model) >= 0) return true;
    return model == ORVALIS_MODEL_GR4J || model == ORVALIS_MODEL_GR5J || model == ORVALIS_MODEL_GR6J;
}

// The quasi-random points the search screens for the model: 60 for GR4J,
// the most it takes for GR5J, GR6J and the models fed by the snow routine (their five and six dimensions hold
// more basins, and the points are cheap beside the descents), 16 for GR2M
// and GR1A.
int screening_points(int model)
{
    if (model == ORVALIS_MODEL_GR5J || model == ORVALIS_MODEL_GR6J || orvalis_snow_model_base(model) >= 0)
        return orvalis::calibration::kMaxScreening;
    return model == ORVALIS_MODEL_GR4J ? 60 : 16;
}

// Whether the model's search goes on past the first restart that gains
// nothing: GR5J, GR6J and these two fed by the snow routine, whose cost
// holds several optima close in value (GR6J's KGE on the shared catchment:
// 0.88524, 0.88718 and 0.88729), restart from up to eight screening points
// until three in a row gain nothing, then hop from the best point until
// four hops in a row gain nothing. GR4J, GR2M and GR1A stop at the first.
bool broad_search(int model)
{
    const int base = orvalis_snow_model_base(model);
    const int m = base >= 0 ? base : model;
    return m == ORVALIS_MODEL_GR5J || m == ORVALIS_MODEL_GR6J;
}

// The search's allowance and screening for the model, over the free
// parameters.
template <typename Options> Options search_options(const orvalis_calibration& pb, int free_count)
{
    Options options;
    options.dimensions = free_count;
    options.max_evaluations = pb.max_runs > 0 ? pb.max_runs : orvalis_default_runs(pb.model);
    options.screening_points = screening_points(pb.model);
    options.seed = pb.seed;
    return options;
}

orvalis::calibration::SearchResult run_search(const orvalis_calibration& pb, Objective& o,
                                              orvalis::calibration::Method method)
{
    using namespace orvalis::calibration;
    if (method == Method::screening_and_simplex) {
        SimplexSearchOptions options = search_options<SimplexSearchOptions>(pb, o.free_count);
        // GR4J, GR5J and GR6J: three explorations of at most 60 runs; GR2M
        // and GR1A: two of at most 15.
        const bool gr4j = gr4j_family(pb.model);
        options.starts = gr4j ? 3 : 2;
        options.explore_runs = gr4j ? 60 : 15;
        return screening_and_simplex(cost, &o, options);
    }
    SearchOptions options = search_options<SearchOptions>(pb, o.free_count);
    if (broad_search(pb.model)) {
        options.starts = 8;
        options.patience = 3;
        options.hops = 4;
    }
    return search(cost, &o, options);
}

} // namespace

namespace orvalis::calibration {

int calibrate(const orvalis_calibration* problem, double* work, orvalis_calibration_result* result, Method method)
{
    if (result) {
        for (double& p : result->params) p = std::numeric_limits<double>::quiet_NaN();
        result->runs = 0;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        result->score = orvalis_score{nan, nan, nan, nan, nan, 0, 0};
    }
    int status = check(problem, work, result);
    if (status != ORVALIS_OK) {
        if (result) result->status = status;
        return status;
    }

    // Bounds: the caller's, or the defaults.
    orvalis_calibration pb = *problem;
    double lower[kMaxParameters], upper[kMaxParameters];
    const int parameters = orvalis_default_bounds(pb.model, pb.step, lower, upper);
    if (!take_bounds(problem, parameters, lower, upper)) {
        result->status = ORVALIS_E_BOUNDS;
        return ORVALIS_E_BOUNDS;
    }
    pb.lower = lower;
    pb.upper = upper;

    Objective o{};
    o.problem = &pb;
    o.best_cost = kInf;
    o.flows = work;
    o.parameters = parameters;
    set_search_scales(&o, lower, upper);

    double best[kMaxParameters];
    orvalis_score score;
    int runs;
    if (o.free_count == 0) {
        for (int p = 0; p < parameters; ++p) best[p] = lower[p];
        status = score_run(pb, best, work, &score);
        runs = 1;
    } else {
        const SearchResult found = run_search(pb, o, method);
        o.parameters_at(found.u, best);
        runs = found.evaluations;
        // The score of the best run, with its components; when no run gave
        // a defined criterion, that of the first (NaN and why).
        score = o.best_score;
    }
    for (int p = 0; p < parameters; ++p) result->params[p] = best[p];
    result->score = score;
    result->runs = runs;
    result->status = status;
    return status;
}

} // namespace orvalis::calibration

extern "C" int orvalis_calibrate(const orvalis_calibration* problem, double* work, orvalis_calibration_result* result)
{
    return orvalis::calibration::calibrate(problem, work, result, orvalis::calibration::Method::quasi_newton);
}
