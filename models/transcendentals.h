// The transcendental functions the GR5J, GR6J and GR1A routines call, in
// one place each, so that their implementation can be switched for the
// whole family at once. Powers are written from IEEE operations and sqrt
// in the routines themselves.
#ifndef ORVALIS_MODELS_TRANSCENDENTALS_H
#define ORVALIS_MODELS_TRANSCENDENTALS_H

#include <cmath>

namespace orvalis::models {

inline double model_tanh(double x)
{
    return std::tanh(x);
}
inline double model_exp(double x)
{
    return std::exp(x);
}
inline double model_log1p(double x)
{
    return std::log1p(x);
}

} // namespace orvalis::models

#endif
