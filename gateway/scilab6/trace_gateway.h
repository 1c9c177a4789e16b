// The Scilab 6 switch of the trace lines that the date conversion and the
// evapotranspiration routines write (CONVDATE, ETP):
//   previous = orvalis_trace(on)    on: %t or %f (or 1, 0)
//   current = orvalis_trace()
// Off when the gateway library is loaded (and after every exec of the
// loader); on, each trace text goes to Scilab's console through sciprint,
// never to the process's standard output.
#ifndef ORVALIS_GATEWAY_SCILAB6_TRACE_GATEWAY_H
#define ORVALIS_GATEWAY_SCILAB6_TRACE_GATEWAY_H

extern "C" {
#include "c_gateway_prototype.h"
}

// Utility functions registered after the fitting functions, in this order.
// The toolbox build reads the names from this list.
#define ORVALIS_UTILITY_FUNCTIONS(X) \
    X(orvalis_trace)

namespace orvalis::scilab6 {

#define ORVALIS_DECLARE_UTILITY(NAME) C_GATEWAY_PROTOTYPE(gateway_##NAME);
ORVALIS_UTILITY_FUNCTIONS(ORVALIS_DECLARE_UTILITY)
#undef ORVALIS_DECLARE_UTILITY

} // namespace orvalis::scilab6

#endif
