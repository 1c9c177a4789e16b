// The snow routine and GR4J, GR5J and GR6J fed by it, with fuzzed layers,
// options, time steps, parameters, forcing and states. Properties checked:
// - nothing is written outside the results and the state (guards,
//   exact-size buffers), and the forcing and the elevations keep their bits;
// - a refused call (options or parameters out of their domain, a step
//   refused, a negative count, a state outside its domain) writes nothing,
//   and the status is the one of the first check that fails;
// - the initial state holds empty packs, thermal states at 0 and the
//   thresholds given, or finite thresholds >= 0 from the series;
// - a step whose precipitation or temperature is missing gives NaN liquid
//   water and keeps the packs; for options and forcing of physical size the
//   other steps give finite liquid water and packs >= 0, and precipitation
//   = liquid water + the change of the packs over a run;
// - a coupled run equals the snow routine run first, then the model on its
//   liquid water, bit for bit (the packs and the mean pack too);
// - a run split at a fuzzed step, some results not asked for, continues
//   from the returned state to the whole run's results and final state; a
//   state is accepted exactly when it lies in its domain.
#include "fuzz/fuzz_support.h"
#include "fuzz/model_checks.h"
#include "orvalis.h"

#include <vector>

namespace {

using fuzz::Columns;
using fuzz::Domain;
using fuzz::Exact;
using fuzz::Guarded;

constexpr int kMaxSteps = 1500;
constexpr double kPhysical = 1e6; // precipitation per step, |temperature|
// Steps down to a second are physical. Far shorter steps, down to the
// subnormal ones the rule of whole steps per day still accepts (24 / step
// overflowing to infinity), leave too few years in a series for the
// thresholds of the initial state to be finite: not checked.
constexpr double kShortestPhysicalStep = 1.0 / 3600.0;

// The snow routine's options as drawn, with whether they lie in the
// routine's domain and in the physical ranges drawn (wild values aside).
struct Snow {
    orvalis_snow_parameters p;
    std::vector<double> elevations;
    std::unique_ptr<Exact> elevations_in;
    bool in_domain;
    bool boundary; // a layer term near overflow: whether it is refused is left to the routine
    bool physical;
    int N; // the layers of the state and packs: 1 when the count is refused
};

bool elevation_ok(double z)
{
    return z >= ORVALIS_SNOW_LOWEST_ELEVATION && z <= ORVALIS_SNOW_HIGHEST_ELEVATION;
}

// Whether the options other than C1 and C2 lie in the documented domain:
// inside, outside, or with a layer's precipitation factor or temperature
// offset so near overflow that the routine's rounding decides.
Domain options_domain(const Snow& s)
{
    const orvalis_snow_parameters& p = s.p;
    if (p.layers < 1 || p.layers > ORVALIS_SNOW_MAX_LAYERS || !p.elevations) return Domain::outside;
    for (double z : s.elevations)
        if (!elevation_ok(z)) return Domain::outside;
    if (!(elevation_ok(p.reference_elevation) && std::isfinite(p.precipitation_gradient) &&
          !std::isnan(p.gradient_ceiling) && std::isfinite(p.lapse_rate) && std::isfinite(p.snow_below) &&
          std::isfinite(p.rain_above) && p.snow_below < p.rain_above && std::isfinite(p.melt_temperature) &&
          p.threshold_share >= 0.0 && std::isfinite(p.threshold_share)))
        return Domain::outside;
    Domain d = Domain::inside;
    const double zref = std::fmin(p.reference_elevation, p.gradient_ceiling);
    for (double z : s.elevations) {
        const double capped = std::fmin(z, p.gradient_ceiling);
        const double exponent = p.precipitation_gradient * (capped == zref ? 0.0 : capped - zref);
        const double offset = std::fabs(p.lapse_rate) * std::fabs(z - p.reference_elevation);
        if (exponent > 710.0 || offset > 1.7976931348623157e308) return Domain::outside;
        if (exponent > 700.0 || offset > 1e308) d = Domain::boundary;
    }
    return d;
}

bool melt_in_domain(double C1, double C2)
{
    return C1 >= 0.0 && C1 <= 1.0 && C2 >= 0.0 && std::isfinite(C2);
}

bool melt_physical(double C1, double C2)
{
    return C1 >= 0.0 && C1 <= 1.0 && C2 >= 0.0 && C2 <= 12.0;
}

// Draws the options; C1 and C2 are set by the caller.
void draw_options(FuzzedDataProvider& in, Snow& s)
{
    orvalis_snow_defaults(&s.p);
    int layers;
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: {
        const double v = fuzz::one_of(in, {0.0, -1.0, 101.0, 1000.0}); // or any number
        layers = v >= -1000.0 && v <= 1000.0 ? static_cast<int>(v) : 0;
        break;
    }
    case 1: layers = in.ConsumeIntegralInRange<int>(1, ORVALIS_SNOW_MAX_LAYERS); break;
    default: layers = in.ConsumeIntegralInRange<int>(1, 5); break;
    }
    s.p.layers = layers;
    s.N = layers >= 1 && layers <= ORVALIS_SNOW_MAX_LAYERS ? layers : 1;
    const bool no_elevations = in.ConsumeIntegralInRange<int>(0, 31) == 0;
    for (int k = 0; k < s.N; ++k) s.elevations.push_back(fuzz::number(in, -500.0, 4500.0));
    s.elevations_in = std::make_unique<Exact>(s.elevations);
    s.p.elevations = no_elevations ? nullptr : s.elevations_in->data();
    s.p.reference_elevation = fuzz::number(in, 0.0, 3000.0);
    if (in.ConsumeBool()) {
        s.p.precipitation_gradient = fuzz::number(in, -0.002, 0.002);
        s.p.gradient_ceiling =
            fuzz::one_of(in, {4000.0, 2000.0, 0.0, 9000.0, -1000.0, fuzz::kInf, -fuzz::kInf, fuzz::kNaN});
        s.p.lapse_rate = fuzz::number(in, -0.02, 0.01);
        s.p.snow_below = fuzz::number(in, -4.0, 2.0);
        s.p.rain_above = fuzz::number(in, -2.0, 6.0);
        s.p.melt_temperature = fuzz::number(in, -2.0, 2.0);
        s.p.threshold_share = fuzz::number(in, -0.1, 2.0);
    }
    const orvalis_snow_parameters& p = s.p;
    const Domain d = options_domain(s);
    s.in_domain = d == Domain::inside;
    s.boundary = d == Domain::boundary;
    s.physical = s.in_domain && std::fabs(p.precipitation_gradient) <= 0.002 && p.lapse_rate >= -0.02 &&
                 p.lapse_rate <= 0.01 && p.snow_below >= -4.0 && p.rain_above <= 6.0 &&
                 std::fabs(p.melt_temperature) <= 2.0 && p.threshold_share <= 2.0;
}

double snow_step(FuzzedDataProvider& in)
{
    return fuzz::one_of(in, {24.0, 12.0, 6.0, 3.0, 1.0, 0.5, 48.0, 168.0, 5.0, 7.0, 0.0, -24.0, fuzz::kNaN,
                             fuzz::kInf, 1.0 / 60.0});
}

bool step_accepted(double step)
{
    return std::isfinite(step) && (step >= 24.0 || (step > 0.0 && 24.0 / step == std::floor(24.0 / step)));
}

bool missing(double P, double T)
{
    return !(P >= 0.0 && std::isfinite(P)) || !std::isfinite(T);
}

Domain snow_domain(const double* s, int N)
{
    for (int k = 0; k < N; ++k) {
        const double G = s[k], eTG = s[N + k], threshold = s[2 * N + k];
        if (!(std::isfinite(G) && G >= 0.0 && std::isfinite(eTG) && eTG <= 0.0 && std::isfinite(threshold) &&
              threshold >= 0.0))
            return Domain::outside;
    }
    return Domain::inside;
}

// The layers' mean precipitation at a step of precipitation P, from the
// gradient law written out.
double layer_precipitation(const orvalis_snow_parameters& p, double P)
{
    const double cap = p.gradient_ceiling;
    const double zref = std::fmin(p.reference_elevation, cap);
    double sum = 0.0;
    for (int k = 0; k < p.layers; ++k) {
        // Capped at the same height (minus infinity too), a layer gets P.
        const double z = std::fmin(p.elevations[k], cap);
        sum += P * std::exp(p.precipitation_gradient * (z == zref ? 0.0 : z - zref));
    }
    return sum / p.layers;
}

double mean_pack(const double* state, int N)
{
    double sum = 0.0;
    for (int k = 0; k < N; ++k) sum += state[k];
    return sum / N;
}

// Precipitation on the steps not missing = liquid water + the change of
// the mean pack, within the rounding of the sums and of the packs carried.
void snow_balance(double precipitation, const Guarded& liquid, const std::vector<double>& P,
                  const std::vector<double>& T, double pack_before, double pack_after, double packs_carried)
{
    double water = 0.0;
    for (long i = 0; i < liquid.size(); ++i)
        if (!missing(P[i], T[i])) water += liquid[i];
    const double residual = precipitation - water - (pack_after - pack_before);
    FUZZ_CHECK(std::fabs(residual) <= 1e-11 * (precipitation + packs_carried + pack_before + 1.0));
}

void snow(FuzzedDataProvider& in)
{
    Snow s;
    draw_options(in, s);
    s.p.C1 = fuzz::number(in, -0.05, 1.05);
    s.p.C2 = fuzz::number(in, -0.5, 12.0);
    const orvalis_snow_parameters& p = s.p;
    if (s.boundary) return;
    const bool in_domain = s.in_domain && melt_in_domain(p.C1, p.C2);
    const bool physical_options = s.physical && melt_physical(p.C1, p.C2);
    const double step = snow_step(in);
    const int N = s.N;
    const int n = in.ConsumeIntegralInRange<int>(-2, kMaxSteps);
    const std::vector<std::vector<double>> forcing = {fuzz::series(in, n, -1.0, 60.0),
                                                      fuzz::series(in, n, -30.0, 25.0)};
    const std::vector<double>&P = forcing[0], &T = forcing[1];
    const bool given = in.ConsumeIntegralInRange<int>(0, 2) == 0;
    std::vector<double> thresholds0;
    for (int k = 0; k < N; ++k) thresholds0.push_back(fuzz::number(in, 0.0, 500.0));

    // Liquid water, packs.
    const std::vector<long> widths = {1, N};
    const fuzz::ModelRun run = [&](int steps, const std::vector<const double*>& f, double* state,
                                   const std::vector<double*>& c) {
        return orvalis_snow_run(steps, step, &p, f[0], f[1], state, c[0], c[1]);
    };

    const int length = ORVALIS_SNOW_STATE_LENGTH(N);
    Guarded initial(length);
    int init;
    {
        const Exact Pin(P), Tin(T), thresholds(thresholds0);
        init = orvalis_snow_initial_state(&p, step, n, Pin.data(), Tin.data(),
                                                    given ? thresholds.data() : nullptr, initial.data());
        FUZZ_CHECK(initial.guards_intact() && Pin.unchanged_from(P) && Tin.unchanged_from(T) &&
                   thresholds.unchanged_from(thresholds0));
        int expected = ORVALIS_OK;
        if (n < 0) expected = ORVALIS_E_ARGUMENT;
        else if (!in_domain) expected = ORVALIS_E_PARAMS;
        else if (!step_accepted(step)) expected = ORVALIS_E_STEP;
        else if (given && fuzz::depths_domain(thresholds0.data(), N) != Domain::inside) expected = ORVALIS_E_STATE;
        FUZZ_CHECK(init == expected);
        if (init != ORVALIS_OK) FUZZ_CHECK(initial.untouched_from(0));
        if (init == ORVALIS_OK) {
            for (int k = 0; k < 2 * N; ++k) FUZZ_CHECK(fuzz::same_bits(initial[k], 0.0));
            if (given) FUZZ_CHECK(fuzz::same_bits(initial.data() + 2 * N, thresholds0.data(), N));
            if (!given && physical_options && step >= kShortestPhysicalStep && fuzz::all_within(P, kPhysical) &&
                fuzz::all_within(T, kPhysical))
                FUZZ_CHECK(snow_domain(initial.data(), N) == Domain::inside);
        }
    }
    FUZZ_CHECK(s.elevations_in->unchanged_from(s.elevations));

    // A state to refuse from when no initial state was made.
    const bool made = init == ORVALIS_OK;
    const std::vector<double> start = made ? initial.values() : std::vector<double>(length, 0.0);
    if (n < 0) return fuzz::negative_count(run, n, forcing.size(), widths, start);
    if (!in_domain) return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_PARAMS);
    if (!step_accepted(step)) return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_STEP);
    if (!made) return;

    const fuzz::DomainOf domain_of = [N](const std::vector<double>& st) { return snow_domain(st.data(), N); };
    const bool physical = physical_options && step >= kShortestPhysicalStep && fuzz::all_within(P, kPhysical) &&
                          fuzz::all_within(T, kPhysical);
    // Thresholds from steep gradients and large amounts may overflow; a
    // state that is refused is checked with the refusals.
    if (domain_of(start) != Domain::inside) {
        FUZZ_CHECK(!physical);
        return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_STATE);
    }
    const fuzz::WholeRun whole = fuzz::whole_run(run, forcing, n, widths, start);
    FUZZ_CHECK(s.elevations_in->unchanged_from(s.elevations));
    if (n == 0) FUZZ_CHECK(fuzz::same_bits(whole.state.data(), start.data(), length));
    const Guarded &liquid = whole.columns[0], &packs = whole.columns[1];
    double precipitation = 0.0, carried = 0.0;
    for (long i = 0; i < n; ++i) {
        if (missing(P[i], T[i])) {
            // Nothing falls, nothing melts: the packs stay as they were.
            FUZZ_CHECK(std::isnan(liquid[i]));
            for (int k = 0; k < N; ++k)
                FUZZ_CHECK(fuzz::same_bits(packs[k * n + i], i == 0 ? start[k] : packs[k * n + i - 1]));
            continue;
        }
        if (!physical) continue;
        FUZZ_CHECK(std::isfinite(liquid[i]) && liquid[i] >= 0.0);
        for (int k = 0; k < N; ++k) {
            FUZZ_CHECK(std::isfinite(packs[k * n + i]) && packs[k * n + i] >= 0.0);
            carried += packs[k * n + i] / N;
        }
        precipitation += layer_precipitation(p, P[i]);
    }
    if (physical) {
        FUZZ_CHECK(domain_of(whole.state.values()) == Domain::inside);
        snow_balance(precipitation, liquid, P, T, mean_pack(start.data(), N), mean_pack(whole.state.data(), N),
                     carried);
    }
    std::vector<long> hot = {0, N, 2 * N};
    fuzz::split_runs(in, run, forcing, n, widths, start, whole, 1u, domain_of, hot, physical);
}

// ---- The models fed by the snow routine ----

struct Base {
    int model;
    int parameters, state_length, columns;
};

Base base_of(int code)
{
    switch (code) {
    case ORVALIS_MODEL_GR4J_SNOW: return {ORVALIS_MODEL_GR4J, 4, ORVALIS_GR4J_STATE_LENGTH, 5};
    case ORVALIS_MODEL_GR5J_SNOW: return {ORVALIS_MODEL_GR5J, 5, ORVALIS_GR5J_STATE_LENGTH, 5};
    case ORVALIS_MODEL_GR6J_SNOW: return {ORVALIS_MODEL_GR6J, 6, ORVALIS_GR6J_STATE_LENGTH, 6};
    default: return {-1, 0, 0, 0};
    }
}

int base_run(const Base& b, int n, double step, const double* X, const double* P, const double* E, double* state,
             double* const* c)
{
    if (b.model == ORVALIS_MODEL_GR4J) return orvalis_gr4j_run(n, step, X, P, E, state, c[0], c[1], c[2], c[3], c[4]);
    if (b.model == ORVALIS_MODEL_GR5J) return orvalis_gr5j_run(n, step, X, P, E, state, c[0], c[1], c[2], c[3], c[4]);
    return orvalis_gr6j_run(n, step, X, P, E, state, c[0], c[1], c[2], c[3], c[4], c[5]);
}

// The base model's state domain for its parameters (finite): the levels
// within the clamped capacities, the count of missing values, the
// exponential store finite (GR6J) and the unit hydrograph contents.
Domain base_domain(const Base& b, const std::vector<double>& X, const double* s)
{
    const double X1 = X[0] < 1.0 ? 1.0 : X[0], X3 = X[2] < 1.0 ? 1.0 : X[2];
    Domain d = fuzz::combine(fuzz::level_domain(s[0], X1), fuzz::level_domain(s[1], X3));
    const int count_at = b.model == ORVALIS_MODEL_GR6J ? 3 : 2;
    if (count_at == 3 && !std::isfinite(s[2])) d = Domain::outside;
    d = fuzz::combine(d, fuzz::count_domain(s[count_at]));
    return fuzz::combine(d, fuzz::depths_domain(s + count_at + 1, b.state_length - count_at - 1));
}

void coupled(FuzzedDataProvider& in)
{
    const double drawn = fuzz::one_of(in, {ORVALIS_MODEL_GR4J_SNOW, ORVALIS_MODEL_GR5J_SNOW, ORVALIS_MODEL_GR6J_SNOW,
                                           ORVALIS_MODEL_GR4J_SNOW, ORVALIS_MODEL_GR5J_SNOW, ORVALIS_MODEL_GR6J_SNOW,
                                           ORVALIS_MODEL_GR4J, ORVALIS_MODEL_GR1A, 8.0, -1.0}); // or any number
    const int code = drawn >= -1000.0 && drawn <= 1000.0 ? static_cast<int>(drawn) : -1;
    const Base b = base_of(code);
    const bool known = b.model >= 0;
    Snow s;
    draw_options(in, s);
    // C1 and C2 of the options are not read: the run's follow the model's
    // parameters.
    s.p.C1 = fuzz::special(in);
    s.p.C2 = fuzz::special(in);
    const int count = known ? b.parameters : 6;
    const std::vector<double> low = {0.0, -60.0, 0.0, 0.0, -3.0, 0.0}, high = {5000.0, 60.0, 3000.0, 30.0, 3.0, 400.0};
    std::vector<double> params;
    for (int i = 0; i < count; ++i) params.push_back(fuzz::number(in, low[i], high[i]));
    params.push_back(fuzz::number(in, -0.05, 1.05));
    params.push_back(fuzz::number(in, -0.5, 12.0));
    const std::vector<double> base_params(params.begin(), params.begin() + count);
    const double C1 = params[count], C2 = params[count + 1];
    const std::vector<double> fill0 = {fuzz::number(in, -0.5, 1.5), fuzz::number(in, -0.5, 1.5)};
    const double step = snow_step(in);
    const int N = s.N;
    const int n = in.ConsumeIntegralInRange<int>(-2, kMaxSteps);
    const std::vector<std::vector<double>> forcing = {
        fuzz::series(in, n, -1.0, 60.0), fuzz::series(in, n, -1.0, 8.0), fuzz::series(in, n, -30.0, 25.0)};
    const std::vector<double>&P = forcing[0], &E = forcing[1], &T = forcing[2];
    const Exact X(params);

    orvalis_snow_parameters with_melt = s.p;
    with_melt.C1 = C1;
    with_melt.C2 = C2;
    if (s.boundary) return;
    const bool snow_ok = s.in_domain && melt_in_domain(C1, C2);

    // The base model's columns, precipitation, liquid water, mean pack,
    // then the packs.
    const int columns = known ? b.columns : 5;
    std::vector<long> widths(static_cast<size_t>(columns + ORVALIS_SNOW_MODEL_EXTRA_COLUMNS), 1);
    widths.push_back(N);
    const fuzz::ModelRun run = [&](int steps, const std::vector<const double*>& f, double* state,
                                   const std::vector<double*>& c) {
        std::vector<double*> series(c.begin(), c.end() - 1);
        bool any = false;
        for (double* column : series) any = any || column;
        return orvalis_snow_model_run(code, steps, step, X.data(), &s.p, f[0], f[1], f[2], state,
                                      any ? series.data() : nullptr, c.back());
    };

    const int length = orvalis_snow_model_state_length(code, s.p.layers);
    const bool layers_ok = s.p.layers >= 1 && s.p.layers <= ORVALIS_SNOW_MAX_LAYERS;
    FUZZ_CHECK(length == (known && layers_ok ? b.state_length + 3 * N : 0));
    FUZZ_CHECK(orvalis_snow_model_base(code) == b.model);
    const int full = (known ? b.state_length : ORVALIS_GR4J_STATE_LENGTH) + 3 * N;

    Guarded initial(full);
    int init;
    {
        const Exact Pin(P), Tin(T), fill(fill0);
        init = orvalis_snow_model_initial_state(code, X.data(), fill.data(), &s.p, step, n, Pin.data(),
                                                          Tin.data(), nullptr, initial.data());
        FUZZ_CHECK(initial.guards_intact() && Pin.unchanged_from(P) && Tin.unchanged_from(T) &&
                   fill.unchanged_from(fill0) && X.unchanged_from(params));
        int expected = ORVALIS_OK;
        if (!known) expected = ORVALIS_E_ARGUMENT;
        else if (!layers_ok) expected = ORVALIS_E_PARAMS;
        else if (!fuzz::finite_all(base_params)) expected = ORVALIS_E_PARAMS;
        else if (std::isnan(fill0[0]) || std::isnan(fill0[1])) expected = ORVALIS_E_STATE;
        else if (n < 0) expected = ORVALIS_E_ARGUMENT;
        else if (!snow_ok) expected = ORVALIS_E_PARAMS;
        else if (!step_accepted(step)) expected = ORVALIS_E_STEP;
        FUZZ_CHECK(init == expected);
        if (init != ORVALIS_OK) FUZZ_CHECK(initial.untouched_from(0));
    }
    const bool made = init == ORVALIS_OK;
    const std::vector<double> start = made ? initial.values() : std::vector<double>(full, 0.0);

    // Refusals, in the order of the checks.
    if (n < 0) return fuzz::negative_count(run, n, forcing.size(), widths, start);
    if (!known) return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_ARGUMENT);
    if (fuzz::any_nan(params) || !snow_ok) return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_PARAMS);
    if (!step_accepted(step)) return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_STEP);
    if (!fuzz::finite_all(base_params)) return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_PARAMS);
    if (!made) return;

    const fuzz::DomainOf domain_of = [&](const std::vector<double>& st) {
        // The snow part is checked first; either part outside is refused.
        return fuzz::combine(snow_domain(st.data() + b.state_length, N), base_domain(b, base_params, st.data()));
    };
    const bool physical = s.physical && melt_physical(C1, C2) && step >= kShortestPhysicalStep &&
                          fuzz::within(base_params, low, high) &&
                          fuzz::all_within(P, kPhysical) && fuzz::all_within(T, kPhysical) &&
                          fuzz::all_within(E, kPhysical);
    if (domain_of(start) != Domain::inside) {
        FUZZ_CHECK(!physical);
        return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_STATE);
    }
    fuzz::WholeRun whole{fuzz::Columns(n, widths), fuzz::Guarded(start)};
    const int status = fuzz::run_slice(run, forcing, 0, n, whole.state, whole.columns, ~0u);
    if (status == ORVALIS_E_STATE) {
        // The state left its domain part way (forcing or parameters beyond
        // what the arithmetic holds): every column is missing from the
        // first step of a block of 64 to the end.
        const fuzz::Columns& c = whole.columns;
        const auto missing_at = [&](long i) {
            for (size_t k = 0; k < c.count(); ++k)
                if (!std::isnan(c[k][i])) return false;
            return true;
        };
        long from = n;
        while (from > 0 && missing_at(from - 1)) --from;
        // The missing tail holds the first step of a block (it may start
        // earlier, at steps missing by their forcing).
        FUZZ_CHECK((from + 63) / 64 * 64 < n);
        return;
    }
    FUZZ_CHECK(status == ORVALIS_OK);
    if (n == 0) FUZZ_CHECK(fuzz::same_bits(whole.state.data(), start.data(), full));

    // The snow routine first, then the model on its liquid water.
    Guarded snow_state(std::vector<double>(start.begin() + b.state_length, start.end()));
    Guarded liquid(n), packs(static_cast<long>(n) * N);
    FUZZ_CHECK(orvalis_snow_run(n, step, &with_melt, P.data(), T.data(), snow_state.data(), liquid.data(),
                                packs.data()) == ORVALIS_OK);
    Guarded base_state(std::vector<double>(start.begin(), start.begin() + b.state_length));
    Columns model(n, std::vector<long>(static_cast<size_t>(b.columns), 1));
    const std::vector<double*> model_columns = model.pointers(~0u);
    FUZZ_CHECK(base_run(b, n, step, base_params.data(), liquid.data(), E.data(), base_state.data(),
                        model_columns.data()) == ORVALIS_OK);
    // Options and parameters beyond their usual ranges: the coupled run is
    // not compared with the routines one after the other, nor split (its
    // blocks of 64 steps check the state where a split run does not).
    if (!(s.physical && melt_physical(C1, C2) && fuzz::within(base_params, low, high))) return;
    const Columns& c = whole.columns;
    for (int k = 0; k < b.columns; ++k) FUZZ_CHECK(fuzz::same_bits(c[k].data(), model[k].data(), n));
    FUZZ_CHECK(fuzz::same_bits(c[b.columns + 1].data(), liquid.data(), n));
    FUZZ_CHECK(fuzz::same_bits(c[b.columns + 3].data(), packs.data(), static_cast<long>(n) * N));
    FUZZ_CHECK(fuzz::same_bits(whole.state.data(), base_state.data(), b.state_length));
    FUZZ_CHECK(fuzz::same_bits(whole.state.data() + b.state_length, snow_state.data(), 3 * N));
    const Guarded& precipitation = c[b.columns];
    double rainfall = 0.0, carried = 0.0;
    for (long i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < N; ++k) sum += packs[k * n + i];
        FUZZ_CHECK(fuzz::same_bits(c[b.columns + 2][i], sum / N));
        FUZZ_CHECK(std::isnan(precipitation[i]) == std::isnan(liquid[i]));
        if (!physical) continue;
        // Precipitation and liquid water are NaN on missing steps only.
        for (size_t k = 0; k < c.count(); ++k)
            if (k != static_cast<size_t>(b.columns) && k != static_cast<size_t>(b.columns + 1))
                FUZZ_CHECK(std::isfinite(c[k][i]));
        if (std::isnan(liquid[i])) continue;
        FUZZ_CHECK(std::isfinite(precipitation[i]) && precipitation[i] >= 0.0);
        rainfall += precipitation[i];
        carried += sum / N;
    }
    if (physical) {
        FUZZ_CHECK(domain_of(whole.state.values()) == Domain::inside);
        snow_balance(rainfall, liquid, P, T, mean_pack(start.data() + b.state_length, N),
                     mean_pack(whole.state.data() + b.state_length, N), carried);
    }
    const long snow_at = b.state_length;
    std::vector<long> hot = {0, 1, 2, snow_at, snow_at + N, snow_at + 2 * N};
    fuzz::split_runs(in, run, forcing, n, widths, start, whole, 0u, domain_of, hot, physical, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        snow(in);
    else
        coupled(in);
    return 0;
}
