// Efficiency criteria and calibration with fuzzed series, codes, periods,
// bounds and budgets. Properties checked:
// - orvalis_criterion refuses bad arguments only, counts exactly the usable
//   steps, gives NaN with a reason or a finite value (NSE, KGE and KGE2 at
//   most 1, RMSE at least 0), and components only where they apply;
// - orvalis_calibrate refuses before any run, keeps to its scratch space
//   and to the bounds, makes at most max_runs runs, reports the criterion
//   of a model run at the parameters it returns, and is deterministic; one
//   problem through orvalis_calibrate_many gives the same result.
#include "fuzz/fuzz_support.h"
#include "orvalis.h"

#include <cstring>

namespace {

using fuzz::Exact;
using fuzz::Guarded;

bool usable(double sim, double obs)
{
    return std::isfinite(obs) && obs >= 0.0 && std::isfinite(sim);
}

void criterion(FuzzedDataProvider& in)
{
    const int code = in.ConsumeIntegralInRange<int>(-1, ORVALIS_CRITERIA);
    const int transform = in.ConsumeIntegralInRange<int>(-1, ORVALIS_TRANSFORM_CODES);
    const int n = in.ConsumeIntegralInRange<int>(-1, 3000);
    const std::vector<double> sim = fuzz::series(in, n, -1.0, 100.0);
    const std::vector<double> obs = fuzz::series(in, n, -1.0, 100.0);
    const bool null_series = n > 0 && in.ConsumeIntegralInRange<int>(0, 15) == 0;
    const Exact s(sim), o(obs);
    orvalis_score score;
    const int st = orvalis_criterion(code, transform, n, null_series ? nullptr : s.data(), o.data(), &score);
    FUZZ_CHECK(s.unchanged_from(sim) && o.unchanged_from(obs));
    const bool bad = code < 0 || code >= ORVALIS_CRITERIA || transform < 0 || transform >= ORVALIS_TRANSFORM_CODES ||
                     n < 0 || null_series;
    FUZZ_CHECK(st == (bad ? ORVALIS_E_ARGUMENT : ORVALIS_OK));
    if (bad) return;
    int first = -1, second = -1;
    if (orvalis_transform_parts(transform, &first, &second) == 2) {
        // A composite transform scores the mean of its two parts, each
        // scored on its own.
        orvalis_score a, b, mean;
        FUZZ_CHECK(orvalis_criterion(code, first, n, s.data(), o.data(), &a) == ORVALIS_OK);
        FUZZ_CHECK(orvalis_criterion(code, second, n, s.data(), o.data(), &b) == ORVALIS_OK);
        FUZZ_CHECK(orvalis_composite_score(&a, &b, &mean) == ORVALIS_OK);
        FUZZ_CHECK(std::memcmp(&mean, &score, sizeof score) == 0);
        return;
    }

    int count = 0;
    for (int i = 0; i < n; ++i) count += usable(sim[static_cast<size_t>(i)], obs[static_cast<size_t>(i)]);
    FUZZ_CHECK(score.reason >= 0 && score.reason <= ORVALIS_UNDEFINED_OVERFLOW);
    // A series refused for the domain of its transformed flows may report
    // 0 steps.
    const bool domain = score.reason == ORVALIS_UNDEFINED_SIM_DOMAIN || score.reason == ORVALIS_UNDEFINED_OBS_ZERO_MEAN;
    FUZZ_CHECK(score.steps == count || (domain && score.steps == 0));
    if (count < 2) FUZZ_CHECK(score.reason != 0);
    // Whatever the flows: the value is NaN exactly when a reason is given
    // (sums beyond the range of doubles have one), and finite otherwise.
    FUZZ_CHECK(std::isnan(score.value) == (score.reason != 0));
    FUZZ_CHECK(std::isnan(score.value) || std::isfinite(score.value));
    bool flows = true;
    for (int i = 0; i < n; ++i) {
        const double si = sim[static_cast<size_t>(i)], oi = obs[static_cast<size_t>(i)];
        if (usable(si, oi)) flows = flows && std::fabs(si) <= 1e100 && oi <= 1e100;
    }
    if (score.reason != 0 || std::isnan(score.value)) return;
    if (code == ORVALIS_RMSE) FUZZ_CHECK(score.value >= 0.0);
    if (code == ORVALIS_NSE || code == ORVALIS_KGE || code == ORVALIS_KGE2) FUZZ_CHECK(score.value <= 1.0);
    if (!flows) return;
    const bool kge = code == ORVALIS_KGE || code == ORVALIS_KGE2;
    FUZZ_CHECK(std::isnan(score.r) != kge && std::isnan(score.beta) != kge);
    FUZZ_CHECK(std::isnan(score.alpha) != (code == ORVALIS_KGE));
    FUZZ_CHECK(std::isnan(score.gamma) != (code == ORVALIS_KGE2));
}

bool same_result(const orvalis_calibration_result& a, const orvalis_calibration_result& b)
{
    return fuzz::same_bits(a.params, b.params, ORVALIS_MAX_PARAMETERS) && std::memcmp(&a.score, &b.score, sizeof a.score) == 0 &&
           a.runs == b.runs && a.status == b.status;
}

// The criterion of a model run at these parameters, as the calibration
// computes it: from the fill fractions, scored after the warm-up.
orvalis_score score_at(const orvalis_calibration& pb, const double* params)
{
    std::vector<double> state(ORVALIS_GR6J_STATE_LENGTH);
    std::vector<double> q(static_cast<size_t>(pb.end));
    orvalis_score s{};
    const int n = pb.end;
    switch (pb.model) {
    case ORVALIS_MODEL_GR4J:
        FUZZ_CHECK(orvalis_gr4j_initial_state(params, pb.fill, state.data()) == ORVALIS_OK);
        FUZZ_CHECK(orvalis_gr4j_run(n, pb.step, params, pb.P, pb.E, state.data(), q.data(), nullptr, nullptr,
                                    nullptr, nullptr) == ORVALIS_OK);
        break;
    case ORVALIS_MODEL_GR5J:
        FUZZ_CHECK(orvalis_gr5j_initial_state(params, pb.fill, state.data()) == ORVALIS_OK);
        FUZZ_CHECK(orvalis_gr5j_run(n, pb.step, params, pb.P, pb.E, state.data(), q.data(), nullptr, nullptr,
                                    nullptr, nullptr) == ORVALIS_OK);
        break;
    case ORVALIS_MODEL_GR6J:
        FUZZ_CHECK(orvalis_gr6j_initial_state(params, pb.fill, state.data()) == ORVALIS_OK);
        FUZZ_CHECK(orvalis_gr6j_run(n, pb.step, params, pb.P, pb.E, state.data(), q.data(), nullptr, nullptr,
                                    nullptr, nullptr, nullptr) == ORVALIS_OK);
        break;
    case ORVALIS_MODEL_GR1A:
        FUZZ_CHECK(orvalis_gr1a_initial_state(params, pb.fill, state.data()) == ORVALIS_OK);
        FUZZ_CHECK(orvalis_gr1a_run(n, pb.step, params, pb.P, pb.E, state.data(), q.data()) == ORVALIS_OK);
        break;
    default:
        FUZZ_CHECK(orvalis_gr2m_initial_state(params, pb.fill, state.data()) == ORVALIS_OK);
        FUZZ_CHECK(orvalis_gr2m_run(n, pb.step, params, pb.P, pb.E, state.data(), q.data(), nullptr, nullptr,
                                    nullptr, nullptr) == ORVALIS_OK);
    }
    FUZZ_CHECK(orvalis_criterion(pb.criterion, pb.transform, pb.end - pb.warmup, q.data() + pb.warmup,
                                 pb.Qobs + pb.warmup, &s) == ORVALIS_OK);
    return s;
}

void calibration(FuzzedDataProvider& in)
{
    orvalis_calibration pb{};
    pb.model = in.ConsumeIntegralInRange<int>(-1, ORVALIS_MODEL_GR1A + 1);
    pb.step = fuzz::one_of(in, {24.0, 12.0, 6.0, 1.0, 720.0, 8760.0, 5.0, 0.0, -1.0, fuzz::kNaN});
    pb.n = in.ConsumeIntegralInRange<int>(-1, 400);
    const std::vector<double> P = fuzz::series(in, pb.n, -1.0, 60.0);
    const std::vector<double> E = fuzz::series(in, pb.n, -1.0, 8.0);
    const std::vector<double> Q = fuzz::series(in, pb.n, -1.0, 20.0);
    const Exact P_in(P), E_in(E), Q_in(Q);
    pb.P = P_in.data();
    pb.E = E_in.data();
    pb.Qobs = Q_in.data();
    pb.fill[0] = fuzz::number(in, 0.0, 1.0);
    pb.fill[1] = fuzz::number(in, 0.0, 1.0);
    pb.warmup = in.ConsumeIntegralInRange<int>(-1, pb.n / 2 + 1);
    pb.end = in.ConsumeIntegralInRange<int>(pb.warmup - 1, pb.n + 1);
    pb.criterion = in.ConsumeIntegralInRange<int>(-1, ORVALIS_CRITERIA);
    pb.transform = in.ConsumeIntegralInRange<int>(-1, ORVALIS_TRANSFORM_CODES);
    std::vector<double> default_lower(ORVALIS_MAX_PARAMETERS), default_upper(ORVALIS_MAX_PARAMETERS);
    const int parameters = orvalis_default_bounds(pb.model, pb.step, default_lower.data(), default_upper.data());
    FUZZ_CHECK(parameters == orvalis_model_parameters(pb.model));
    std::vector<double> lower = default_lower, upper = default_upper;
    if (in.ConsumeBool()) {
        // Bounds of the caller: the defaults moved, or equal, or crossed.
        for (int p = 0; p < parameters; ++p) {
            switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: lower[p] = upper[p]; break;
            case 1: std::swap(lower[p], upper[p]); break;
            case 2: lower[p] = fuzz::number(in, lower[p], upper[p]); break;
            case 3: upper[p] = fuzz::number(in, lower[p], upper[p]); break;
            default: break;
            }
        }
    }
    const Exact low(lower), high(upper);
    if (in.ConsumeBool()) {
        pb.lower = low.data();
        pb.upper = high.data();
    }
    pb.seed = in.ConsumeIntegral<unsigned long long>();
    pb.max_runs = in.ConsumeIntegralInRange<int>(-1, 6);
    if (pb.max_runs == 0) pb.max_runs = 1; // 0 asks for the full default budget

    Guarded work(pb.n);
    orvalis_calibration_result r;
    const int st = orvalis_calibrate(&pb, work.data(), &r);
    FUZZ_CHECK(work.guards_intact());
    FUZZ_CHECK(P_in.unchanged_from(P) && E_in.unchanged_from(E) && Q_in.unchanged_from(Q));
    FUZZ_CHECK(low.unchanged_from(lower) && high.unchanged_from(upper));
    FUZZ_CHECK(r.status == st);
    if (st != ORVALIS_OK) {
        FUZZ_CHECK(st == ORVALIS_E_ARGUMENT || st == ORVALIS_E_STEP || st == ORVALIS_E_BOUNDS ||
                   st == ORVALIS_E_PERIOD || st == ORVALIS_E_STATE);
        FUZZ_CHECK(r.runs == 0);
        return;
    }
    FUZZ_CHECK(parameters > 0 && pb.warmup >= 0 && pb.warmup < pb.end && pb.end <= pb.n);
    // Every run counts against the allowance, the scoring of the result
    // included.
    FUZZ_CHECK(r.runs >= 1 && r.runs <= pb.max_runs);
    for (int p = 0; p < parameters; ++p) {
        const double lo = pb.lower ? pb.lower[p] : default_lower[p], hi = pb.upper ? pb.upper[p] : default_upper[p];
        FUZZ_CHECK(r.params[p] >= lo && r.params[p] <= hi);
    }
    // The criterion is NaN or finite, whatever the flows.
    FUZZ_CHECK(std::isnan(r.score.value) || std::isfinite(r.score.value));
    const orvalis_score s = score_at(pb, r.params);
    FUZZ_CHECK(std::memcmp(&s, &r.score, sizeof s) == 0);

    orvalis_calibration_result again;
    Guarded work_again(pb.n);
    FUZZ_CHECK(orvalis_calibrate(&pb, work_again.data(), &again) == ORVALIS_OK);
    FUZZ_CHECK(same_result(again, r));
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        orvalis_calibration_result many;
        FUZZ_CHECK(orvalis_calibrate_many(1, &pb, &many, 1) == ORVALIS_OK);
        FUZZ_CHECK(same_result(many, r));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) criterion(in);
    else calibration(in);
    return 0;
}
