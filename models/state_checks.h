// Checks of the entries of a run state, shared by the run-state routines
// of the GR models.
#ifndef ORVALIS_MODELS_STATE_CHECKS_H
#define ORVALIS_MODELS_STATE_CHECKS_H

#include "internal/missing_values.h"

#include <cmath>

inline bool all_finite(const double* v, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// A store level within [0, capacity]; the model keeps its levels below the
// capacity analytically, rounding may put one a few ulps above it.
inline bool level_ok(double level, double capacity)
{
    return std::isfinite(level) && level >= 0.0 && level <= capacity + capacity * 1e-12;
}

// A count of missing values replaced since the last dry step.
inline bool missing_count_ok(double count)
{
    return count >= 0.0 && count <= kMissingTolerated && count == std::floor(count);
}

// Unit hydrograph contents: finite depths >= 0.
inline bool contents_ok(const double* v, int count)
{
    for (int i = 0; i < count; ++i)
        if (!(std::isfinite(v[i]) && v[i] >= 0.0)) return false;
    return true;
}

#endif
