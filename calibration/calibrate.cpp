// Calibration of the GR models: the parameters within bounds that maximise
// an efficiency criterion (minimise RMSE) over an evaluation period after a
// warm-up. The search runs in a transformed space where the parameters act
// more evenly: logarithms of the capacities and of the time base, the
// inverse hyperbolic sine of the exchange coefficient of GR4J, GR5J and
// GR6J (which takes either sign), each mapped onto [0, 1] between its
// bounds. A model with more free parameters than the search takes at once
// is searched block by block (see search_in_blocks).
#include "calibration/search.h"
#include "models/gr2m_steps.h"
#include "internal/gr4j_steps.h"
#include "orvalis.h"

#include <cmath>
#include <limits>

namespace {

using orvalis::calibration::kMaxDimensions;
constexpr int kMaxParameters = ORVALIS_MAX_PARAMETERS;

constexpr double kInf = std::numeric_limits<double>::infinity();

// How one parameter maps onto [0, 1].
enum class Scale { linear, log, asinh };

double forward(Scale s, double x)
{
    switch (s) {
    case Scale::log: return std::log(x);
    case Scale::asinh: return std::asinh(x);
    case Scale::linear: break;
    }
    return x;
}

double backward(Scale s, double g)
{
    switch (s) {
    case Scale::log: return std::exp(g);
    case Scale::asinh: return std::sinh(g);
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
    int free_index[kMaxParameters]; // parameter of each search dimension
    Scale scale[kMaxParameters];
    double g_low[kMaxParameters], g_high[kMaxParameters];
    double fixed[kMaxParameters]; // parameters with equal bounds, and the others' storage
    double best_cost;             // the best run so far, its score and its parameters
    orvalis_score best_score;
    double best_x[kMaxParameters];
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
        for (int p = 0; p < o.parameters; ++p) o.best_x[p] = x[p];
    }
    return c;
}

int check(const orvalis_calibration* pb, const double* work, const orvalis_calibration_result* result)
{
    if (!pb || !result || !work || !pb->P || !pb->E || !pb->Qobs) return ORVALIS_E_ARGUMENT;
    if (orvalis_model_parameters(pb->model) == 0) return ORVALIS_E_ARGUMENT;
    if (pb->criterion != ORVALIS_NSE && pb->criterion != ORVALIS_KGE && pb->criterion != ORVALIS_KGE2 &&
        pb->criterion != ORVALIS_RMSE)
        return ORVALIS_E_ARGUMENT;
    if (pb->transform < 0 || pb->transform >= ORVALIS_TRANSFORMS || pb->max_runs < 0) return ORVALIS_E_ARGUMENT;
    if (std::isnan(pb->fill[0]) || std::isnan(pb->fill[1])) return ORVALIS_E_STATE;
    if (pb->n <= 0 || pb->warmup < 0 || pb->end <= pb->warmup || pb->end > pb->n) return ORVALIS_E_PERIOD;
    if (!orvalis_model_accepts_step(pb->model, pb->step)) return ORVALIS_E_STEP;
    return ORVALIS_OK;
}

} // namespace

extern "C" {

int orvalis_model_parameters(int model)
{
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
    case ORVALIS_MODEL_GR5J: return 2000;
    case ORVALIS_MODEL_GR6J: return 3000;
    case ORVALIS_MODEL_GR1A: return 100;
    }
    return 0;
}

int orvalis_default_bounds(int model, double step, double* lower, double* upper)
{
    if (!lower || !upper) return 0;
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
        const int model = o->problem->model;
        const bool exchange =
            (model == ORVALIS_MODEL_GR4J || model == ORVALIS_MODEL_GR5J || model == ORVALIS_MODEL_GR6J) && p == 1;
        o->scale[p] = exchange ? Scale::asinh : (lower[p] > 0.0 ? Scale::log : Scale::linear);
        o->g_low[p] = forward(o->scale[p], lower[p]);
        o->g_high[p] = forward(o->scale[p], upper[p]);
        o->fixed[p] = lower[p];
        if (lower[p] < upper[p]) o->free_index[o->free_count++] = p;
    }
}

// The search's budget and shape for the model, over the free parameters.
orvalis::calibration::SearchOptions search_options(const orvalis_calibration& pb, int free_count)
{
    orvalis::calibration::SearchOptions options;
    options.dimensions = free_count;
    options.max_evaluations = pb.max_runs > 0 ? pb.max_runs : orvalis_default_runs(pb.model);
    // GR4J (and each block of GR5J and GR6J): 60 screening points, three
    // explorations of at most 60 runs; GR2M and GR1A, two parameters or
    // one: 16 points, two explorations of at most 15.
    const bool gr4j =
        pb.model == ORVALIS_MODEL_GR4J || pb.model == ORVALIS_MODEL_GR5J || pb.model == ORVALIS_MODEL_GR6J;
    options.screening_points = gr4j ? 60 : 16;
    options.starts = gr4j ? 3 : 2;
    options.explore_runs = gr4j ? 60 : 15;
    options.seed = pb.seed;
    return options;
}

// The search over more free parameters than it takes at once (GR5J and
// GR6J beside a search of four dimensions): a block coordinate search.
// Each pass searches one block of kMaxDimensions free parameters, the
// others held at the best point so far (at first the middle of their
// ranges); the blocks are windows over the free parameters, shifted by one
// from pass to pass, so that every pair of parameters is searched together.
// The first round of blocks spans the bounds; later rounds a box around the
// best point, a fifth of the ranges wide, halved after each round that
// gains nothing, until it is narrower than the search's point tolerance or
// the runs are spent. Returns the runs made.
int search_in_blocks(Objective& o, const orvalis::calibration::SearchOptions& options)
{
    namespace search = orvalis::calibration;
    const int free_total = o.free_count;
    int free_list[kMaxParameters];
    double low[kMaxParameters], high[kMaxParameters];
    for (int k = 0; k < free_total; ++k) free_list[k] = o.free_index[k];
    for (int p = 0; p < o.parameters; ++p) {
        low[p] = o.g_low[p];
        high[p] = o.g_high[p];
    }
    for (int k = 0; k < free_total; ++k) {
        const int p = free_list[k];
        o.fixed[p] = backward(o.scale[p], 0.5 * (low[p] + high[p]));
        if (o.fixed[p] < o.problem->lower[p]) o.fixed[p] = o.problem->lower[p];
        if (o.fixed[p] > o.problem->upper[p]) o.fixed[p] = o.problem->upper[p];
    }

    int runs = 0;
    double width = 1.0;
    for (int round = 0; runs < options.max_evaluations; ++round) {
        const double before = o.best_cost;
        for (int b = 0; b < free_total && runs < options.max_evaluations; ++b) {
            o.free_count = kMaxDimensions;
            for (int j = 0; j < kMaxDimensions; ++j) {
                const int p = free_list[(b + j) % free_total];
                o.free_index[j] = p;
                double from = 0.0, to = 1.0;
                if (width < 1.0) {
                    const double centre = (forward(o.scale[p], o.fixed[p]) - low[p]) / (high[p] - low[p]);
                    from = centre - 0.5 * width < 0.0 ? 0.0 : centre - 0.5 * width;
                    to = centre + 0.5 * width > 1.0 ? 1.0 : centre + 0.5 * width;
                }
                o.g_low[p] = low[p] + from * (high[p] - low[p]);
                o.g_high[p] = low[p] + to * (high[p] - low[p]);
            }
            search::SearchOptions pass = options;
            pass.dimensions = kMaxDimensions;
            if (width < 1.0) {
                // Around the best point: a short screening, one exploration.
                pass.screening_points = 16;
                pass.starts = 1;
                pass.explore_runs = 40;
            }
            const int left = options.max_evaluations - runs;
            const int share = width < 1.0 ? 150 : 250;
            pass.max_evaluations = share < left ? share : left;
            pass.seed = options.seed + 0x9E3779B97F4A7C15ull * static_cast<unsigned long long>(round * free_total + b);
            runs += search::search(cost, &o, pass).evaluations;
            if (o.scored)
                for (int k = 0; k < free_total; ++k) o.fixed[free_list[k]] = o.best_x[free_list[k]];
        }
        const double gain = before - o.best_cost;
        const bool gained = round == 0 || gain > options.cost_tolerance * (1.0 + std::fabs(o.best_cost));
        if (width >= 1.0)
            width = 0.2;
        else if (!gained)
            width *= 0.5;
        if (width < options.point_tolerance) break;
    }
    return runs;
}

} // namespace

extern "C" {

int orvalis_calibrate(const orvalis_calibration* problem, double* work, orvalis_calibration_result* result)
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
    const orvalis::calibration::SearchOptions options = search_options(pb, o.free_count);

    double best[kMaxParameters];
    orvalis_score score;
    int runs;
    if (o.free_count == 0) {
        for (int p = 0; p < parameters; ++p) best[p] = lower[p];
        status = score_run(pb, best, work, &score);
        runs = 1;
    } else if (o.free_count > kMaxDimensions) {
        runs = search_in_blocks(o, options);
        for (int p = 0; p < parameters; ++p) best[p] = o.scored ? o.best_x[p] : o.fixed[p];
        score = o.best_score;
    } else {
        const orvalis::calibration::SearchResult found = orvalis::calibration::search(cost, &o, options);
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

} // extern "C"
