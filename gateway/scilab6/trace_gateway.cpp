// orvalis_trace: the trace switch of the library as Scilab 6 users see it.
// The library's switch (include/orvalis.h) is set off when this gateway
// library is loaded, so CONVDATE and ETP print nothing by default; turned
// on, it hands every text to a receiver that prints it with Scilab's own
// sciprint, so the lines reach Scilab's console (and its diary) rather than
// the process's standard output.
#include "gateway/scilab6/trace_gateway.h"
#include "gateway/scilab6/scilab6_errors.h"

#include "orvalis.h"

#include <exception>

extern "C" {
#include "api_scilab.h"
#include "Scierror.h"
#include "sciprint.h"
}

namespace orvalis::scilab6 {

namespace {

void to_console(const char* text, void*)
{
    sciprint("%s", text);
}

// Off as the library is loaded, before any toolbox function can run.
struct QuietAtLoad {
    QuietAtLoad() { orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr); }
} const quiet_at_load;

int trace(scilabEnv env, int nin, scilabVar* in, int nopt, int nout, scilabVar* out)
{
    const char* name = "orvalis_trace";
    if (nopt > 0) {
        Scierror(999, "%s: Optional arguments are not accepted.\n", name);
        return STATUS_ERROR;
    }
    if (nin > 1) {
        Scierror(999, "%s: Wrong number of input arguments: %d to %d expected.\n", name, 0, 1);
        return STATUS_ERROR;
    }
    if (nout > 1) {
        Scierror(999, "%s: Wrong number of output arguments: %d expected.\n", name, 1);
        return STATUS_ERROR;
    }
    bool on = false;
    if (nin == 1) {
        const bool is_boolean = scilab_isBoolean(env, in[0]) == 1;
        const bool is_real = scilab_isDouble(env, in[0]) == 1 && scilab_isComplex(env, in[0]) == 0;
        if (!is_boolean && !is_real) {
            Scierror(999, "%s: Wrong type for input argument #%d: A boolean expected.\n", name, 1);
            return STATUS_ERROR;
        }
        int rows = -1, cols = -1;
        if (scilab_getDim(env, in[0]) == 2) scilab_getDim2d(env, in[0], &rows, &cols);
        if (rows != 1 || cols != 1) {
            Scierror(999, "%s: Wrong size for input argument #%d: A boolean expected.\n", name, 1);
            return STATUS_ERROR;
        }
        if (is_boolean) {
            int value = 0;
            if (scilab_getBoolean(env, in[0], &value) != STATUS_OK) {
                Scierror(999, "%s: Wrong type for input argument #%d: A boolean expected.\n", name, 1);
                return STATUS_ERROR;
            }
            on = value != 0;
        } else {
            double value = 0.0;
            if (scilab_getDouble(env, in[0], &value) != STATUS_OK || !(value == 0.0 || value == 1.0)) {
                Scierror(999, "%s: Wrong value for input argument #%d: %%t, %%f, 1 or 0 expected.\n", name, 1);
                return STATUS_ERROR;
            }
            on = value == 1.0;
        }
    }

    const bool previous = orvalis_trace_mode() != ORVALIS_TRACE_OFF;
    if (nin == 1) {
        const int status = on ? orvalis_set_trace(ORVALIS_TRACE_RECEIVER, to_console, nullptr)
                              : orvalis_set_trace(ORVALIS_TRACE_OFF, nullptr, nullptr);
        if (status != ORVALIS_OK) {
            Scierror(999, "%s: Internal error: %s.\n", name, orvalis_status_message(status));
            return STATUS_ERROR;
        }
    }
    out[0] = scilab_createBoolean(env, previous ? 1 : 0);
    if (out[0] == nullptr) {
        Scierror(999, "%s: Memory allocation error.\n", name);
        return STATUS_ERROR;
    }
    return STATUS_OK;
}

} // namespace

int gateway_orvalis_trace(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    try {
        return trace(env, nin, in, nopt, nout, out);
    } catch (...) {
        return report_exception("orvalis_trace");
    }
}

} // namespace orvalis::scilab6
