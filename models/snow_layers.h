// What each elevation layer of the snow routine takes from the series at the
// reference elevation: the factor of the exponential precipitation gradient
// (capped at the gradient ceiling) and the offset of the temperature lapse
// rate. Shared by the snow routine and the models it feeds, so that both
// carry the precipitation to the layers with the same bits.
#ifndef ORVALIS_MODELS_SNOW_LAYERS_H
#define ORVALIS_MODELS_SNOW_LAYERS_H

#include "numerics/deterministic_math.h"
#include "orvalis.h"

struct SnowLayers {
    double factor[ORVALIS_SNOW_MAX_LAYERS];
    double offset[ORVALIS_SNOW_MAX_LAYERS];
};

inline void snow_layer_terms(const orvalis_snow_parameters& p, SnowLayers* l)
{
    const double cap = p.gradient_ceiling;
    const double zref = p.reference_elevation;
    const double zref_capped = zref < cap ? zref : cap;
    for (int k = 0; k < p.layers; ++k) {
        const double z = p.elevations[k];
        const double z_capped = z < cap ? z : cap;
        // A layer capped at the reference's height rises by 0, a ceiling
        // of minus infinity included (where the difference would be NaN).
        const double rise = z_capped == zref_capped ? 0.0 : z_capped - zref_capped;
        l->factor[k] = orvalis::math::exp(p.precipitation_gradient * rise);
        l->offset[k] = p.lapse_rate * (z - zref);
    }
}

#endif
