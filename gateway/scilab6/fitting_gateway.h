// Scilab 6 functions for fitting and judging the models: efficiency
// criteria, calibration, and runs of GR4J, GR2M, GR5J, GR6J and GR1A, and of
// GR4J, GR5J and GR6J fed by the snow routine, that start from and return
// a run state; the forcing routines that prepare a model's inputs: PE
// from daily temperatures and the snow routine; and ensemble forecasts and
// hindcasts. Driven by their descriptions and call plan
// (catalog/fitting_plan.h) over the routines of include/orvalis.h; they are
// not in the gateway table of the ten toolbox functions, and the toolbox's
// gateway entry registers them beside those.
#ifndef ORVALIS_GATEWAY_SCILAB6_FITTING_GATEWAY_H
#define ORVALIS_GATEWAY_SCILAB6_FITTING_GATEWAY_H

extern "C" {
#include "c_gateway_prototype.h"
}

// The functions, in the order addinter registers them after the catalog's.
// The toolbox build reads the names from this list.
#define ORVALIS_FITTING_FUNCTIONS(X) \
    X(CRITERIA)                      \
    X(CALIBRATE)                     \
    X(REPORT)                        \
    X(GR4JSTATE)                     \
    X(GR2MSTATE)                     \
    X(GR5J)                          \
    X(GR6J)                          \
    X(GR1A)                          \
    X(PEOUDIN)                       \
    X(SNOW)                          \
    X(GR4JSNOW)                      \
    X(GR5JSNOW)                      \
    X(GR6JSNOW)                      \
    X(FORECAST)                      \
    X(HINDCAST)

namespace orvalis::scilab6 {

#define ORVALIS_DECLARE_FITTING(NAME) C_GATEWAY_PROTOTYPE(gateway_##NAME);
ORVALIS_FITTING_FUNCTIONS(ORVALIS_DECLARE_FITTING)
#undef ORVALIS_DECLARE_FITTING

} // namespace orvalis::scilab6

#endif
