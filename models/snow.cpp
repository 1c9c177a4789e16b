// A degree-day snow routine on equal-area elevation layers (after Valery,
// Andreassian and Perrin 2014 and Valery 2010): precipitation and
// temperature carried from the series' reference elevation to each layer,
// the solid share of the precipitation from the layer's temperature, a
// snowpack and a thermal state per layer, melt from the degree-day factor
// once the pack's thermal state reaches 0 degC, scaled by the snow-covered
// share of the layer. The layers' liquid water, averaged, is the rainfall
// of a model run after it.
#include "internal/gr4j_steps.h"
#include "models/snow_layers.h"
#include "orvalis.h"
#include "numerics/deterministic_math.h"

#include <cmath>

namespace {

constexpr double kHoursPerYear = 24.0 * 365.25;

bool elevation_ok(double z)
{
    return z >= ORVALIS_SNOW_LOWEST_ELEVATION && z <= ORVALIS_SNOW_HIGHEST_ELEVATION;
}

// Steps are those GR4J takes (a positive number of hours, a whole number of
// steps a day below 24), finite.
bool step_ok(double step)
{
    return std::isfinite(step) && gr4j_step_divides_day(step);
}

int parameters_refusal(const orvalis_snow_parameters* p)
{
    if (!p) return ORVALIS_E_ARGUMENT;
    if (p->layers < 1 || p->layers > ORVALIS_SNOW_MAX_LAYERS || !p->elevations) return ORVALIS_E_PARAMS;
    for (int k = 0; k < p->layers; ++k)
        if (!elevation_ok(p->elevations[k])) return ORVALIS_E_PARAMS;
    if (!elevation_ok(p->reference_elevation)) return ORVALIS_E_PARAMS;
    if (!(p->C1 >= 0.0 && p->C1 <= 1.0) || !(p->C2 >= 0.0) || !std::isfinite(p->C2)) return ORVALIS_E_PARAMS;
    if (!std::isfinite(p->precipitation_gradient) || std::isnan(p->gradient_ceiling) || !std::isfinite(p->lapse_rate)
        || !std::isfinite(p->melt_temperature))
        return ORVALIS_E_PARAMS;
    if (!std::isfinite(p->snow_below) || !std::isfinite(p->rain_above) || !(p->snow_below < p->rain_above))
        return ORVALIS_E_PARAMS;
    if (!(p->threshold_share >= 0.0) || !std::isfinite(p->threshold_share)) return ORVALIS_E_PARAMS;
    // Gradients so steep that a layer's precipitation factor or temperature
    // offset overflows leave the layer no number to run on.
    SnowLayers l;
    snow_layer_terms(*p, &l);
    for (int k = 0; k < p->layers; ++k)
        if (!std::isfinite(l.factor[k]) || !std::isfinite(l.offset[k])) return ORVALIS_E_PARAMS;
    return ORVALIS_OK;
}

int refusal(const orvalis_snow_parameters* p, double step)
{
    if (const int r = parameters_refusal(p)) return r;
    return step_ok(step) ? ORVALIS_OK : ORVALIS_E_STEP;
}

// The solid share of precipitation at temperature t.
double solid_fraction(const orvalis_snow_parameters& p, double t)
{
    if (t <= p.snow_below) return 1.0;
    if (t >= p.rain_above) return 0.0;
    return (p.rain_above - t) / (p.rain_above - p.snow_below);
}

bool missing(double P, double T)
{
    return !(P >= 0.0) || !std::isfinite(P) || !std::isfinite(T);
}

bool state_ok(int layers, const double* state)
{
    for (int k = 0; k < layers; ++k) {
        const double G = state[k], eTG = state[layers + k], threshold = state[2 * layers + k];
        if (!(G >= 0.0) || !std::isfinite(G) || !(eTG <= 0.0) || !std::isfinite(eTG) || !(threshold >= 0.0)
            || !std::isfinite(threshold))
            return false;
    }
    return true;
}

} // namespace

extern "C" {

void orvalis_snow_defaults(orvalis_snow_parameters* p)
{
    if (!p) return;
    p->layers = 0;
    p->elevations = nullptr;
    p->reference_elevation = 0.0;
    p->C1 = NAN;
    p->C2 = NAN;
    p->precipitation_gradient = 0.0004;
    p->gradient_ceiling = 4000.0;
    p->lapse_rate = -0.0065;
    p->snow_below = -1.0;
    p->rain_above = 3.0;
    p->melt_temperature = 0.0;
    p->threshold_share = 0.9;
}

int orvalis_snow_initial_state(const orvalis_snow_parameters* p, double step, int n, const double* P, const double* T,
                               const double* thresholds, double* state)
{
    if (!state || n < 0) return ORVALIS_E_ARGUMENT;
    if (const int r = refusal(p, step)) return r;
    const int N = p->layers;
    if (thresholds) {
        for (int k = 0; k < N; ++k)
            if (!(thresholds[k] >= 0.0) || !std::isfinite(thresholds[k])) return ORVALIS_E_STATE;
        for (int k = 0; k < N; ++k) state[2 * N + k] = thresholds[k];
    } else {
        if (n > 0 && (!P || !T)) return ORVALIS_E_ARGUMENT;
        SnowLayers l;
        snow_layer_terms(*p, &l);
        int used = 0;
        for (int k = 0; k < N; ++k) state[2 * N + k] = 0.0;
        for (int i = 0; i < n; ++i) {
            if (missing(P[i], T[i])) continue;
            ++used;
            for (int k = 0; k < N; ++k)
                state[2 * N + k] += (P[i] * l.factor[k]) * solid_fraction(*p, T[i] + l.offset[k]);
        }
        const double years = (used * step) / kHoursPerYear;
        for (int k = 0; k < N; ++k) state[2 * N + k] = used > 0 ? p->threshold_share * (state[2 * N + k] / years) : 0.0;
    }
    for (int k = 0; k < N; ++k) {
        state[k] = 0.0;
        state[N + k] = 0.0;
    }
    return ORVALIS_OK;
}

int orvalis_snow_run(int n, double step, const orvalis_snow_parameters* p, const double* P, const double* T,
                     double* state, double* liquid, double* packs)
{
    if (n < 0 || !state || (n > 0 && (!P || !T || !liquid))) return ORVALIS_E_ARGUMENT;
    if (const int r = refusal(p, step)) return r;
    const int N = p->layers;
    if (!state_ok(N, state)) return ORVALIS_E_STATE;

    SnowLayers l;
    snow_layer_terms(*p, &l);
    // Daily C1 and C2 at the step's length; a daily step uses them as given.
    const double days = step / 24.0;
    const double C1 = step == 24.0 ? p->C1 : orvalis::math::power(p->C1, days);
    const double C2 = p->C2 * days;
    const double Tmelt = p->melt_temperature;
    double* G = state;
    double* eTG = state + N;
    const double* threshold = state + 2 * N;

    for (int i = 0; i < n; ++i) {
        if (missing(P[i], T[i])) {
            liquid[i] = NAN;
            if (packs)
                for (int k = 0; k < N; ++k) packs[static_cast<long long>(k) * n + i] = G[k];
            continue;
        }
        double sum = 0.0;
        for (int k = 0; k < N; ++k) {
            const double p_layer = P[i] * l.factor[k];
            const double t_layer = T[i] + l.offset[k];
            const double solid = p_layer * solid_fraction(*p, t_layer);
            const double rain = p_layer - solid;
            G[k] = G[k] + solid;
            double e = C1 * eTG[k] + (1.0 - C1) * t_layer;
            if (e > 0.0) e = 0.0;
            eTG[k] = e;
            double melt = 0.0;
            if (e == 0.0 && t_layer > Tmelt) {
                const double degree_days = C2 * (t_layer - Tmelt);
                const double potential = G[k] < degree_days ? G[k] : degree_days;
                const double cover = G[k] >= threshold[k] ? 1.0 : G[k] / threshold[k];
                melt = (0.9 * cover + 0.1) * potential;
                G[k] = G[k] - melt;
            }
            sum += rain + melt;
            if (packs) packs[static_cast<long long>(k) * n + i] = G[k];
        }
        liquid[i] = sum / N;
    }
    return ORVALIS_OK;
}

} // extern "C"
