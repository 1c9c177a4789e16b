// The boundary of every Scilab 6 gateway function: the exception being
// handled becomes a Scilab error (999) naming the function, so that no C++
// exception reaches Scilab.
#ifndef ORVALIS_GATEWAY_SCILAB6_SCILAB6_ERRORS_H
#define ORVALIS_GATEWAY_SCILAB6_SCILAB6_ERRORS_H

#include <exception>
#include <new>

extern "C" {
#include "api_scilab.h"
#include "Scierror.h"
}

namespace orvalis::scilab6 {

// How a Scilab user raises the cap on result sizes: the library reads the
// environment variable at each call.
constexpr const char* kRaiseResultCap =
    "raise it with setenv(\"ORVALIS_MAX_RESULT_ELEMENTS\", string(n)) for a cap of n elements";

// Call only inside a catch block; returns STATUS_ERROR.
inline int report_exception(const char* name)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        Scierror(999, "%s: Memory allocation error.\n", name);
    } catch (const std::exception& e) {
        Scierror(999, "%s: Internal error: %s.\n", name, e.what());
    } catch (...) {
        Scierror(999, "%s: Internal error.\n", name);
    }
    return STATUS_ERROR;
}

} // namespace orvalis::scilab6

#endif
