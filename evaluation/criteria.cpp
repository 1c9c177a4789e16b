// Efficiency criteria of simulated against observed flows: Nash-Sutcliffe
// (NSE), Kling-Gupta (KGE, Gupta et al. 2009), modified Kling-Gupta (KGE',
// Kling et al. 2012), root mean square error and relative bias, on raw,
// square-root, log or inverse flows, or the mean of one on two of them.
#include "numerics/deterministic_math.h"
#include "orvalis.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A step is used when its observation is a flow (finite, >= 0) and its
// simulation is finite.
inline bool usable(double sim, double obs)
{
    return std::isfinite(obs) && obs >= 0.0 && std::isfinite(sim);
}

inline double transformed(int transform, double q, double eps)
{
    switch (transform) {
    case ORVALIS_TRANSFORM_SQRT: return std::sqrt(q);
    case ORVALIS_TRANSFORM_LOG: return orvalis::math::log(q + eps);
    case ORVALIS_TRANSFORM_INV: return 1.0 / (q + eps);
    }
    return q;
}

orvalis_score undefined(int reason, int steps)
{
    return orvalis_score{kNaN, kNaN, kNaN, kNaN, kNaN, steps, reason};
}

// Sums over the usable steps of the transformed series, in passes over
// the same steps, given in blocks: the transform's offset (log and inverse
// flows), the sums and so the means, then the sums centred on the means, so
// that large flows lose no precision. Each pass adds the steps in their
// order, so that blocks give the sums of the whole series to the bit.
enum Pass { kOffsetPass = 0, kMeansPass = 1, kCentredPass = 2, kDone = 3 };

void add_offset(orvalis_criteria_sums& m, int n, const double* sim, const double* obs)
{
    for (int i = 0; i < n; ++i) {
        if (!usable(sim[i], obs[i])) continue;
        ++m.offset_steps;
        m.offset_sum += obs[i];
    }
}

void add_sums(orvalis_criteria_sums& m, int n, const double* sim, const double* obs)
{
    if (!m.sim_domain || !m.obs_domain) return;
    for (int i = 0; i < n; ++i) {
        if (!usable(sim[i], obs[i])) continue;
        const double s = transformed(m.transform, sim[i], m.eps);
        const double o = transformed(m.transform, obs[i], m.eps);
        if (!std::isfinite(s)) {
            m.sim_domain = 0;
            return;
        }
        if (!std::isfinite(o)) {
            // An inverse of a zero flow when eps underflows.
            m.obs_domain = 0;
            return;
        }
        ++m.steps;
        m.sum_sim += s;
        m.sum_obs += o;
    }
}

void add_centred(orvalis_criteria_sums& m, int n, const double* sim, const double* obs)
{
    for (int i = 0; i < n; ++i) {
        if (!usable(sim[i], obs[i])) continue;
        const double s = transformed(m.transform, sim[i], m.eps);
        const double o = transformed(m.transform, obs[i], m.eps);
        const double ds = s - m.mean_sim, d_o = o - m.mean_obs, e = s - o;
        m.var_sim += ds * ds;
        m.var_obs += d_o * d_o;
        m.cov += ds * d_o;
        m.sq_error += e * e;
    }
}

} // namespace

extern "C" {

const char* orvalis_undefined_reason(int reason)
{
    switch (reason) {
    case 0: return "";
    case ORVALIS_UNDEFINED_FEW_STEPS: return "fewer than 2 usable steps";
    case ORVALIS_UNDEFINED_OBS_CONSTANT: return "observed flows without variance";
    case ORVALIS_UNDEFINED_SIM_CONSTANT: return "simulated flows without variance";
    case ORVALIS_UNDEFINED_OBS_ZERO_MEAN: return "observed flows of mean zero";
    case ORVALIS_UNDEFINED_SIM_ZERO_MEAN: return "simulated flows of mean zero";
    case ORVALIS_UNDEFINED_SIM_DOMAIN: return "a simulated flow outside the domain of the transform";
    case ORVALIS_UNDEFINED_OVERFLOW: return "sums beyond the range of doubles";
    }
    return "unknown reason";
}

const char* orvalis_criterion_name(int criterion)
{
    static const char* const names[ORVALIS_CRITERIA] = {"NSE", "KGE", "KGE2", "RMSE", "BIAS"};
    return criterion >= 0 && criterion < ORVALIS_CRITERIA ? names[criterion] : nullptr;
}

const char* orvalis_transform_name(int transform)
{
    static const char* const names[ORVALIS_TRANSFORM_CODES] = {
        "none", "sqrt", "log", "inv", "none+sqrt", "none+log", "none+inv", "sqrt+log", "sqrt+inv", "log+inv"};
    return transform >= 0 && transform < ORVALIS_TRANSFORM_CODES ? names[transform] : nullptr;
}

int orvalis_transform_parts(int transform, int* first, int* second)
{
    // The pairs of simple transforms, in the order of their codes.
    static const int pairs[ORVALIS_TRANSFORM_CODES - ORVALIS_TRANSFORMS][2] = {
        {ORVALIS_TRANSFORM_NONE, ORVALIS_TRANSFORM_SQRT}, {ORVALIS_TRANSFORM_NONE, ORVALIS_TRANSFORM_LOG},
        {ORVALIS_TRANSFORM_NONE, ORVALIS_TRANSFORM_INV},  {ORVALIS_TRANSFORM_SQRT, ORVALIS_TRANSFORM_LOG},
        {ORVALIS_TRANSFORM_SQRT, ORVALIS_TRANSFORM_INV},  {ORVALIS_TRANSFORM_LOG, ORVALIS_TRANSFORM_INV}};
    if (transform < 0 || transform >= ORVALIS_TRANSFORM_CODES) return 0;
    const bool simple = transform < ORVALIS_TRANSFORMS;
    if (first) *first = simple ? transform : pairs[transform - ORVALIS_TRANSFORMS][0];
    if (second) *second = simple ? -1 : pairs[transform - ORVALIS_TRANSFORMS][1];
    return simple ? 1 : 2;
}

int orvalis_composite_score(const orvalis_score* first, const orvalis_score* second, orvalis_score* score)
{
    if (!first || !second || !score) return ORVALIS_E_ARGUMENT;
    if (first->reason != 0) {
        *score = undefined(first->reason, first->steps);
        return ORVALIS_OK;
    }
    if (second->reason != 0) {
        *score = undefined(second->reason, second->steps);
        return ORVALIS_OK;
    }
    *score = undefined(0, first->steps);
    score->value = (first->value + second->value) / 2.0;
    if (!std::isfinite(score->value)) *score = undefined(ORVALIS_UNDEFINED_OVERFLOW, first->steps);
    return ORVALIS_OK;
}

} // extern "C"

namespace {

// False, with the score set, when the transformed series leave every
// criterion undefined: a value outside the transform's domain, or fewer
// than two usable steps.
bool moments_defined(const orvalis_criteria_sums& m, orvalis_score* score)
{
    if (!m.obs_domain) {
        *score = undefined(ORVALIS_UNDEFINED_OBS_ZERO_MEAN, 0);
        return false;
    }
    if (!m.sim_domain) {
        *score = undefined(ORVALIS_UNDEFINED_SIM_DOMAIN, 0);
        return false;
    }
    if (m.steps < 2) {
        *score = undefined(ORVALIS_UNDEFINED_FEW_STEPS, m.steps);
        return false;
    }
    return true;
}

// RMSE, relative bias and NSE from the sums of errors and flows.
orvalis_score error_score(int criterion, const orvalis_criteria_sums& m)
{
    const double steps = m.steps;
    orvalis_score score = undefined(0, m.steps);
    switch (criterion) {
    case ORVALIS_RMSE:
        score.value = std::sqrt(m.sq_error / steps);
        return score;
    case ORVALIS_BIAS:
        if (m.sum_obs == 0.0) return undefined(ORVALIS_UNDEFINED_OBS_ZERO_MEAN, m.steps);
        score.value = m.sum_sim / m.sum_obs - 1.0;
        return score;
    default: // ORVALIS_NSE
        if (!(m.var_obs > 0.0)) return undefined(ORVALIS_UNDEFINED_OBS_CONSTANT, m.steps);
        score.value = 1.0 - m.sq_error / m.var_obs;
        return score;
    }
}

// KGE and KGE': correlation, spread and bias ratios.
orvalis_score kling_gupta_score(int criterion, const orvalis_criteria_sums& m)
{
    if (!(m.var_obs > 0.0)) return undefined(ORVALIS_UNDEFINED_OBS_CONSTANT, m.steps);
    if (!(m.var_sim > 0.0)) return undefined(ORVALIS_UNDEFINED_SIM_CONSTANT, m.steps);
    if (m.mean_obs == 0.0) return undefined(ORVALIS_UNDEFINED_OBS_ZERO_MEAN, m.steps);
    const double steps = m.steps;
    const double sd_sim = std::sqrt(m.var_sim / steps);
    const double sd_obs = std::sqrt(m.var_obs / steps);
    const double r = m.cov / std::sqrt(m.var_sim * m.var_obs);
    const double beta = m.mean_sim / m.mean_obs;
    orvalis_score s = undefined(0, m.steps);
    s.r = r;
    s.beta = beta;
    if (criterion == ORVALIS_KGE) {
        const double alpha = sd_sim / sd_obs;
        s.alpha = alpha;
        s.value = 1.0 - std::sqrt((r - 1.0) * (r - 1.0) + (alpha - 1.0) * (alpha - 1.0) + (beta - 1.0) * (beta - 1.0));
    } else {
        if (m.mean_sim == 0.0) return undefined(ORVALIS_UNDEFINED_SIM_ZERO_MEAN, m.steps);
        const double gamma = (sd_sim / m.mean_sim) / (sd_obs / m.mean_obs);
        s.gamma = gamma;
        s.value = 1.0 - std::sqrt((r - 1.0) * (r - 1.0) + (beta - 1.0) * (beta - 1.0) + (gamma - 1.0) * (gamma - 1.0));
    }
    return s;
}

// The score of a criterion from the sums of its passes.
orvalis_score score_of(int criterion, const orvalis_criteria_sums& m)
{
    orvalis_score score;
    if (m.reason != 0) return undefined(m.reason, m.reason_steps);
    if (!moments_defined(m, &score)) return score;
    return criterion == ORVALIS_KGE || criterion == ORVALIS_KGE2 ? kling_gupta_score(criterion, m)
                                                                 : error_score(criterion, m);
}

// A value or component that is not finite without a reason: sums that
// overflowed (or their quotients), never passed off as a number.
void refuse_overflow(orvalis_score* score)
{
    if (score->reason != 0) return;
    const orvalis_score& s = *score;
    const bool finite = std::isfinite(s.value) && (std::isnan(s.r) || std::isfinite(s.r)) &&
                        (std::isnan(s.alpha) || std::isfinite(s.alpha)) &&
                        (std::isnan(s.beta) || std::isfinite(s.beta)) &&
                        (std::isnan(s.gamma) || std::isfinite(s.gamma));
    if (!finite) *score = undefined(ORVALIS_UNDEFINED_OVERFLOW, s.steps);
}

} // namespace

extern "C" int orvalis_criteria_start(int transform, orvalis_criteria_sums* sums)
{
    if (!sums || transform < 0 || transform >= ORVALIS_TRANSFORMS) return ORVALIS_E_ARGUMENT;
    *sums = orvalis_criteria_sums{};
    sums->transform = transform;
    sums->sim_domain = 1;
    sums->obs_domain = 1;
    sums->pass = transform == ORVALIS_TRANSFORM_LOG || transform == ORVALIS_TRANSFORM_INV ? kOffsetPass : kMeansPass;
    return ORVALIS_OK;
}

extern "C" int orvalis_criteria_add(orvalis_criteria_sums* sums, int n, const double* sim, const double* obs)
{
    if (!sums || n < 0 || (n > 0 && (!sim || !obs))) return ORVALIS_E_ARGUMENT;
    switch (sums->pass) {
    case kOffsetPass: add_offset(*sums, n, sim, obs); break;
    case kMeansPass: add_sums(*sums, n, sim, obs); break;
    case kCentredPass: add_centred(*sums, n, sim, obs); break;
    }
    return ORVALIS_OK;
}

extern "C" int orvalis_criteria_next_pass(orvalis_criteria_sums* sums)
{
    if (!sums) return 0;
    orvalis_criteria_sums& m = *sums;
    switch (m.pass) {
    case kOffsetPass:
        // eps of the log and inverse transforms: a hundredth of the mean of
        // the observed flows used, undefined with fewer than two of them or
        // a mean that is not positive.
        if (m.offset_steps < 2 || !(m.offset_sum > 0.0)) {
            m.reason = m.offset_steps < 2 ? ORVALIS_UNDEFINED_FEW_STEPS : ORVALIS_UNDEFINED_OBS_ZERO_MEAN;
            m.reason_steps = m.offset_steps;
            m.pass = kDone;
            return 0;
        }
        m.eps = m.offset_sum / m.offset_steps / 100.0;
        m.pass = kMeansPass;
        return 1;
    case kMeansPass:
        if (!m.sim_domain || !m.obs_domain || m.steps < 2) {
            m.pass = kDone;
            return 0;
        }
        m.mean_sim = m.sum_sim / m.steps;
        m.mean_obs = m.sum_obs / m.steps;
        m.pass = kCentredPass;
        return 1;
    default: m.pass = kDone; return 0;
    }
}

extern "C" int orvalis_criteria_score(const orvalis_criteria_sums* sums, int criterion, orvalis_score* score)
{
    if (!sums || !score || criterion < 0 || criterion >= ORVALIS_CRITERIA || sums->pass != kDone)
        return ORVALIS_E_ARGUMENT;
    *score = score_of(criterion, *sums);
    refuse_overflow(score);
    return ORVALIS_OK;
}

extern "C" int orvalis_criterion(int criterion, int transform, int n, const double* sim, const double* obs,
                                 orvalis_score* score)
{
    if (!score || criterion < 0 || criterion >= ORVALIS_CRITERIA || transform < 0
        || transform >= ORVALIS_TRANSFORM_CODES || n < 0 || (n > 0 && (!sim || !obs)))
        return ORVALIS_E_ARGUMENT;
    int first = 0, second = 0;
    if (orvalis_transform_parts(transform, &first, &second) == 2) {
        orvalis_score a, b;
        orvalis_criterion(criterion, first, n, sim, obs, &a);
        orvalis_criterion(criterion, second, n, sim, obs, &b);
        return orvalis_composite_score(&a, &b, score);
    }
    orvalis_criteria_sums sums;
    orvalis_criteria_start(transform, &sums);
    do orvalis_criteria_add(&sums, n, sim, obs);
    while (orvalis_criteria_next_pass(&sums));
    return orvalis_criteria_score(&sums, criterion, score);
}
