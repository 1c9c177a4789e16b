// The calibration of one catchment with a chosen search: the quasi-Newton
// search orvalis_calibrate makes, or the earlier screening and simplex
// search, kept for comparison.
#ifndef ORVALIS_CALIBRATION_CALIBRATE_H
#define ORVALIS_CALIBRATION_CALIBRATE_H

#include "orvalis.h"

namespace orvalis::calibration {

enum class Method { quasi_newton, screening_and_simplex };

// orvalis_calibrate with the search of method.
int calibrate(const orvalis_calibration* problem, double* work, orvalis_calibration_result* result, Method method);

} // namespace orvalis::calibration

#endif
