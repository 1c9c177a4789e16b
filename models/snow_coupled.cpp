// GR4J, GR5J and GR6J fed by the snow routine: at every step the snow
// routine turns the precipitation and temperature at the reference elevation
// into the layers' mean liquid water, which is the model's rainfall. The run
// goes in short blocks, snow first then the model, each carrying its own
// state; both routines continue a split run to the bit, so the blocks give
// the run of one step at a time, and no scratch space is allocated.
#include "models/snow_layers.h"
#include "orvalis.h"

#include <cmath>

namespace {

// Steps of a block: the liquid water, precipitation and packs of a block
// live on the stack (at most 64 x 100 packs, 50 kB).
constexpr int kBlock = 64;

struct Base {
    int code;
    int parameters;
    int state_length;
    int columns;
};

bool base_of(int model, Base* b)
{
    switch (model) {
    case ORVALIS_MODEL_GR4J_SNOW: *b = {ORVALIS_MODEL_GR4J, 4, ORVALIS_GR4J_STATE_LENGTH, 5}; return true;
    case ORVALIS_MODEL_GR5J_SNOW: *b = {ORVALIS_MODEL_GR5J, 5, ORVALIS_GR5J_STATE_LENGTH, 5}; return true;
    case ORVALIS_MODEL_GR6J_SNOW: *b = {ORVALIS_MODEL_GR6J, 6, ORVALIS_GR6J_STATE_LENGTH, 6}; return true;
    }
    return false;
}

int base_initial_state(const Base& b, const double* params, const double* fill, double* state)
{
    switch (b.code) {
    case ORVALIS_MODEL_GR4J: return orvalis_gr4j_initial_state(params, fill, state);
    case ORVALIS_MODEL_GR5J: return orvalis_gr5j_initial_state(params, fill, state);
    default: return orvalis_gr6j_initial_state(params, fill, state);
    }
}

int base_run(const Base& b, int n, double step, const double* params, const double* P, const double* E,
             double* state, double* const* s)
{
    switch (b.code) {
    case ORVALIS_MODEL_GR4J: return orvalis_gr4j_run(n, step, params, P, E, state, s[0], s[1], s[2], s[3], s[4]);
    case ORVALIS_MODEL_GR5J: return orvalis_gr5j_run(n, step, params, P, E, state, s[0], s[1], s[2], s[3], s[4]);
    default: return orvalis_gr6j_run(n, step, params, P, E, state, s[0], s[1], s[2], s[3], s[4], s[5]);
    }
}

// The snow routine's options with the run's C1 and C2, which follow the
// model's parameters.
orvalis_snow_parameters with_melt_parameters(const orvalis_snow_parameters& snow, const Base& b,
                                             const double* params)
{
    orvalis_snow_parameters p = snow;
    p.C1 = params[b.parameters];
    p.C2 = params[b.parameters + 1];
    return p;
}

// Writes NaN in every column asked for, and in every layer's pack, from
// step first to the end of the run's n steps.
void missing_from(int first, int n, int columns, double* const* out, int layers, double* packs)
{
    for (int c = 0; c < columns; ++c)
        if (out[c])
            for (int i = first; i < n; ++i) out[c][i] = NAN;
    if (packs)
        for (int k = 0; k < layers; ++k)
            for (int i = first; i < n; ++i) packs[static_cast<long long>(k) * n + i] = NAN;
}

// Checks the step, the parameters and both parts of the state by runs of
// no step, which write nothing.
int probe(const Base& b, double step, const double* params, const orvalis_snow_parameters& p, double* state)
{
    double* none[6] = {};
    if (const int r = orvalis_snow_run(0, step, &p, nullptr, nullptr, state + b.state_length, nullptr, nullptr))
        return r;
    return base_run(b, 0, step, params, nullptr, nullptr, state, none);
}

} // namespace

extern "C" {

int orvalis_snow_model_base(int model)
{
    Base b;
    return base_of(model, &b) ? b.code : -1;
}

int orvalis_snow_model_state_length(int model, int layers)
{
    Base b;
    if (!base_of(model, &b) || layers < 1 || layers > ORVALIS_SNOW_MAX_LAYERS) return 0;
    return b.state_length + ORVALIS_SNOW_STATE_LENGTH(layers);
}

int orvalis_snow_model_initial_state(int model, const double* params, const double* fill,
                                     const orvalis_snow_parameters* snow, double step, int n, const double* P,
                                     const double* T, const double* thresholds, double* state)
{
    Base b;
    if (!base_of(model, &b) || !params || !snow || !state) return ORVALIS_E_ARGUMENT;
    const orvalis_snow_parameters p = with_melt_parameters(*snow, b, params);
    if (p.layers < 1 || p.layers > ORVALIS_SNOW_MAX_LAYERS) return ORVALIS_E_PARAMS;
    // Both parts are made on the stack first, so that a refusal of either
    // writes nothing.
    double base[ORVALIS_GR6J_STATE_LENGTH];
    double snow_state[ORVALIS_SNOW_STATE_LENGTH(ORVALIS_SNOW_MAX_LAYERS)];
    if (const int r = base_initial_state(b, params, fill, base)) return r;
    if (const int r = orvalis_snow_initial_state(&p, step, n, P, T, thresholds, snow_state)) return r;
    for (int i = 0; i < b.state_length; ++i) state[i] = base[i];
    for (int i = 0; i < ORVALIS_SNOW_STATE_LENGTH(p.layers); ++i) state[b.state_length + i] = snow_state[i];
    return ORVALIS_OK;
}

int orvalis_snow_model_run(int model, int n, double step, const double* params, const orvalis_snow_parameters* snow,
                           const double* P, const double* E, const double* T, double* state, double* const* series,
                           double* packs)
{
    Base b;
    if (!base_of(model, &b) || n < 0 || !params || !snow || !state || (n > 0 && (!P || !E || !T)))
        return ORVALIS_E_ARGUMENT;
    for (int k = 0; k < b.parameters + 2; ++k)
        if (std::isnan(params[k])) return ORVALIS_E_PARAMS;
    const orvalis_snow_parameters p = with_melt_parameters(*snow, b, params);
    if (const int r = probe(b, step, params, p, state)) return r;

    const int N = p.layers;
    SnowLayers layers;
    snow_layer_terms(p, &layers);
    double* snow_state = state + b.state_length;
    double* const* out = series;
    double* const no_series[9] = {};
    if (!out) out = no_series;
    double* const precipitation = out[b.columns];
    double* const liquid_column = out[b.columns + 1];
    double* const mean_pack = out[b.columns + 2];

    double liquid[kBlock];
    double block_packs[kBlock * ORVALIS_SNOW_MAX_LAYERS];
    for (int first = 0; first < n; first += kBlock) {
        const int m = n - first < kBlock ? n - first : kBlock;
        double* s[6] = {};
        for (int c = 0; c < b.columns; ++c) s[c] = out[c] ? out[c] + first : nullptr;
        // Each block starts from the state the block before left; one that
        // left the state's domain (a store or a pack no longer a number)
        // makes its successors refuse: the rest of the run is then missing.
        if (orvalis_snow_run(m, step, &p, P + first, T + first, snow_state, liquid, block_packs) != ORVALIS_OK ||
            base_run(b, m, step, params, liquid, E + first, state, s) != ORVALIS_OK) {
            missing_from(first, n, b.columns + ORVALIS_SNOW_MODEL_EXTRA_COLUMNS, out, N, packs);
            return ORVALIS_E_STATE;
        }
        for (int i = 0; i < m; ++i) {
            const double Pi = P[first + i];
            const bool missing = std::isnan(liquid[i]);
            if (precipitation) {
                double sum = 0.0;
                for (int k = 0; k < N; ++k) sum += Pi * layers.factor[k];
                precipitation[first + i] = missing ? NAN : sum / N;
            }
            if (liquid_column) liquid_column[first + i] = liquid[i];
            if (mean_pack) {
                double sum = 0.0;
                for (int k = 0; k < N; ++k) sum += block_packs[k * m + i];
                mean_pack[first + i] = sum / N;
            }
            if (packs)
                for (int k = 0; k < N; ++k) packs[static_cast<long long>(k) * n + first + i] = block_packs[k * m + i];
        }
    }
    return ORVALIS_OK;
}

} // extern "C"
