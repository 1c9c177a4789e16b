// Scilab 6 gateway of the ORVALIS toolbox.
//
// One generic routine, driven by the function descriptions of the catalog,
// serves every toolbox function: it fetches the inputs from Scilab, runs the
// catalog's call plan over them (counts, shapes, values, result sizes within
// the cap), words its refusals in Scilab's own wording (error 999), creates
// the results, calls the computation and hands the results back in
// designation order. A template instantiated per function number binds the
// routine to one description, so the registration table below follows the
// function list and needs no change when a function is added. The functions
// for fitting and judging the models (fitting_gateway.cpp) are written by
// hand and registered from the same table, after the catalog's.
//
// Choices made here for Scilab users:
// - inputs are never written: Scilab 6 shares variables, so an input the
//   computation writes into (GR4J's fill fractions, clamped in place) is
//   copied to a scratch buffer first and the clamped copy is dropped;
// - values a computation leaves unwritten are NaN (after GR4J rejects its
//   time step: -9.999 then NaN);
// - an empty matrix [] given for an input with one fixed dimension (a column
//   series) is an empty series of that shape, and gives empty results;
// - what the descriptions say for surfaces that take vectors either way: a
//   column the description asks for may be given as a row, and results
//   shaped like the main series take its orientation; CONVDATE converts
//   every element of a matrix; trailing inputs with a default may be left
//   out, or given as [];
// - every C++ exception stops at this boundary and becomes a Scilab error.
#include "catalog/call_plan.h"
#include "catalog/catalog.h"
#include "catalog/function_list.h"
#include "catalog/result_cap.h"
#include "gateway/scilab6/fitting_gateway.h"
#include "gateway/scilab6/scilab6_errors.h"
#include "gateway/scilab6/trace_gateway.h"

#include <cstddef>
#include <cwchar>
#include <exception>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include "c_gateway_prototype.h"
#include "api_scilab.h"
#include "Scierror.h"
#include "addfunction.h"
}

namespace {

using orvalis::Arg;
using orvalis::DimRule;
using orvalis::ElementType;
using orvalis::FunctionDescription;
using orvalis::InputDescription;
using orvalis::Refusal;

constexpr int kMaxArguments = orvalis::kMaxCallArguments;

// The Scilab wording of a refusal of the call plan.
int refuse(const Refusal& refusal)
{
    const orvalis::ToolboxWording scilab{"%pi", orvalis::scilab6::kRaiseResultCap};
    Scierror(999, "%s\n", orvalis::worded_refusal(refusal, scilab).c_str());
    return STATUS_ERROR;
}

// A result that cannot be created: the function, the input that asked for
// its size, the size and why.
int refuse_size(const FunctionDescription& f, int r, int rows, int cols, const char* why)
{
    const int input = orvalis::size_argument(f, r);
    const double gigabytes = static_cast<double>(rows) * cols * sizeof(double) / 1073741824.0;
    if (input > 0)
        Scierror(999, "%s: Wrong value for input argument #%d: a result of %d-by-%d (%.1f GB) cannot be created, %s.\n",
                 f.name, input, rows, cols, gigabytes, why);
    else
        Scierror(999, "%s: A result of %d-by-%d (%.1f GB) cannot be created, %s.\n", f.name, rows, cols, gigabytes, why);
    return STATUS_ERROR;
}

// An input fetched from Scilab: its shape as the computation sees it, the
// shape it was given in, and where the computation reads it.
struct Input {
    int rows = 0;
    int cols = 0;
    int given_rows = 0;
    int given_cols = 0;
    void* data = nullptr;            // Scilab's own storage, read only
    std::vector<double> real_copy;   // scratch copy of a written real input
    std::vector<int> int32_copy;     // converted or written integer input
};

// Zero-sized data still gets a valid address.
alignas(double) unsigned char no_data[sizeof(double)];

bool is_real_matrix(scilabEnv env, scilabVar var)
{
    return scilab_isDouble(env, var) == 1 && scilab_isComplex(env, var) == 0;
}

// The default of an input left out or given as []: a column of its values,
// in a copy of its own (the computation may write it).
void default_input(const InputDescription& wanted, Input& input)
{
    input.real_copy.assign(wanted.default_values, wanted.default_values + wanted.default_count);
    input.data = input.real_copy.data();
    input.rows = input.given_rows = wanted.default_count;
    input.cols = input.given_cols = 1;
}

// The shape of input k as Scilab gives it, and as the description sees it.
void fetch_shape(const FunctionDescription& f, scilabEnv env, scilabVar var, int k, Input& input)
{
    const InputDescription& wanted = f.inputs[k];
    // scilab_getDim2d returns the element count, not a status.
    input.rows = input.cols = -1;
    if (scilab_getDim(env, var) == 2) scilab_getDim2d(env, var, &input.rows, &input.cols);
    if (input.rows < 0 || input.cols < 0) {
        // A hypermatrix: report the shape that is expected.
        input.rows = input.cols = -1;
        return;
    }
    // [] for an input with exactly one fixed dimension: empty, of that shape.
    if (input.rows == 0 && input.cols == 0) {
        const bool rows_fixed = wanted.rows.kind == DimRule::fixed;
        const bool cols_fixed = wanted.cols.kind == DimRule::fixed;
        if (cols_fixed && !rows_fixed) input.cols = wanted.cols.value;
        if (rows_fixed && !cols_fixed) input.rows = wanted.rows.value;
    }
    input.given_rows = input.rows;
    input.given_cols = input.cols;
    orvalis::described_shape(f, k, input.given_rows, input.given_cols, &input.rows, &input.cols);
}

int fetch_input(const FunctionDescription& f, scilabEnv env, scilabVar var, int k, Input& input)
{
    const InputDescription& wanted = f.inputs[k];
    const bool is_real = is_real_matrix(env, var);
    const bool is_int32 = scilab_isInt32(env, var) == 1;
    if (wanted.type == ElementType::real ? !is_real : !(is_real || is_int32))
        return refuse(orvalis::wrong_type(f, k));
    fetch_shape(f, env, var, k, input);
    if (input.rows < 0) return STATUS_OK;
    const std::size_t count = static_cast<std::size_t>(input.rows) * static_cast<std::size_t>(input.cols);
    // A copy (an input the computation writes, integers read from reals)
    // within the cap on result sizes before it is made.
    const bool copied = wanted.written || (is_real && wanted.type == ElementType::int32);
    if (copied)
        if (const Refusal refused = orvalis::copy_within_cap(f, k, input.rows, input.cols)) return refuse(refused);

    if (is_real) {
        double* values = nullptr;
        if (count > 0 && (scilab_getDoubleArray(env, var, &values) != STATUS_OK || values == nullptr))
            return refuse(orvalis::wrong_type(f, k));
        if (wanted.type == ElementType::real) {
            if (wanted.written && count > 0) {
                input.real_copy.assign(values, values + count);
                input.data = input.real_copy.data();
            } else {
                input.data = values;
            }
            return STATUS_OK;
        }
        // A real matrix where integers are asked: whole values within range.
        if (const Refusal refused = orvalis::whole_values(f, k, values, static_cast<long long>(count)))
            return refuse(refused);
        input.int32_copy.assign(values, values + count);
        input.data = input.int32_copy.data();
        return STATUS_OK;
    }

    int* values = nullptr;
    if (count > 0 && (scilab_getInteger32Array(env, var, &values) != STATUS_OK || values == nullptr))
        return refuse(orvalis::wrong_type(f, k));
    if (wanted.written && count > 0) {
        input.int32_copy.assign(values, values + count);
        input.data = input.int32_copy.data();
    } else {
        input.data = values;
    }
    return STATUS_OK;
}

// Types first, for every input in order (the shapes come after). An input
// left out, or given as [], takes its default where it has one.
int fetch_inputs(const FunctionDescription& f, scilabEnv env, int nin, scilabVar* in, Input* inputs)
{
    for (int k = 0; k < f.n_inputs; ++k) {
        const InputDescription& wanted = f.inputs[k];
        if (wanted.default_count > 0 &&
            (k >= nin || (is_real_matrix(env, in[k]) && scilab_isEmpty(env, in[k]) == 1))) {
            default_input(wanted, inputs[k]);
        } else if (k >= nin) {
            return refuse(orvalis::check_input_count(f, nin));
        } else if (fetch_input(f, env, in[k], k, inputs[k]) != STATUS_OK) {
            return STATUS_ERROR;
        }
    }
    return STATUS_OK;
}

// The results: Scilab matrices for those the caller asked for (in the shape
// Scilab shows), scratch buffers for the others the computation still
// needs; every one within the cap and Scilab's limit before any is created,
// all filled with NaN.
struct Results {
    int rows[kMaxArguments];
    int cols[kMaxArguments];
    int shown_rows[kMaxArguments];
    int shown_cols[kMaxArguments];
    scilabVar created[kMaxArguments] = {};
    std::vector<double> scratch[kMaxArguments];
    Arg args[kMaxArguments];
};

int create_results(const FunctionDescription& f, scilabEnv env, int nout, Results& results)
{
    bool returned[kMaxArguments] = {};
    for (int p = 0; p < nout && p < f.n_results; ++p) returned[f.designations[p]] = true;

    // A Scilab matrix holds fewer than 2^31 elements whatever the cap.
    for (int r = 0; r < f.n_results; ++r)
        if (static_cast<double>(results.rows[r]) * results.cols[r] > 2147483647.0)
            return refuse_size(f, r, results.rows[r], results.cols[r], "more elements than a Scilab matrix holds");

    for (int r = 0; r < f.n_results; ++r) {
        if (returned[r]) continue;
        try {
            results.scratch[r].resize(static_cast<std::size_t>(results.rows[r]) *
                                      static_cast<std::size_t>(results.cols[r]));
        } catch (const std::bad_alloc&) {
            return refuse_size(f, r, results.rows[r], results.cols[r], "not enough memory");
        }
    }

    for (int r = 0; r < f.n_results; ++r) {
        const std::size_t count = static_cast<std::size_t>(results.rows[r]) * static_cast<std::size_t>(results.cols[r]);
        double* values = results.scratch[r].data();
        if (returned[r]) {
            // Scilab reports a matrix it cannot allocate by an exception.
            scilabVar& created = results.created[r];
            try {
                created = scilab_createDoubleMatrix2d(env, results.shown_rows[r], results.shown_cols[r], 0);
            } catch (...) {
                created = nullptr;
            }
            if (created == nullptr && count > 0)
                return refuse_size(f, r, results.rows[r], results.cols[r], "not enough memory");
            if (created == nullptr ||
                (count > 0 && (scilab_getDoubleArray(env, created, &values) != STATUS_OK || values == nullptr))) {
                Scierror(999, "%s: Memory allocation error.\n", f.name);
                return STATUS_ERROR;
            }
        }
        results.args[r] = Arg{count > 0 ? static_cast<void*>(values) : static_cast<void*>(no_data),
                              results.rows[r], results.cols[r]};
        orvalis::fill_unwritten(results.args[r]);
    }
    return STATUS_OK;
}

// The frame of one toolbox function call: counts, inputs, the call plan's
// checks and sizes, results, the computation.
int call(const FunctionDescription& f, scilabEnv env, int nin, scilabVar* in, int nopt, int nout, scilabVar* out)
{
    if (nopt > 0) {
        Scierror(999, "%s: Optional arguments are not accepted.\n", f.name);
        return STATUS_ERROR;
    }
    // A call used as a statement asks for no result: it gets the first,
    // as ans, like Scilab's own functions.
    if (nout == 0) nout = 1;
    if (const Refusal refused = orvalis::check_counts(f, nin, nout)) return refuse(refused);

    Input inputs[kMaxArguments];
    if (fetch_inputs(f, env, nin, in, inputs) != STATUS_OK) return STATUS_ERROR;
    int rows[kMaxArguments];
    int cols[kMaxArguments];
    Arg args[kMaxArguments];
    for (int k = 0; k < f.n_inputs; ++k) {
        rows[k] = inputs[k].rows;
        cols[k] = inputs[k].cols;
        args[k] = Arg{inputs[k].data ? inputs[k].data : no_data, rows[k], cols[k]};
    }
    if (const Refusal refused = orvalis::check_shapes(f, rows, cols)) return refuse(refused);
    if (const Refusal refused = orvalis::check_values(f, args)) return refuse(refused);

    Results results;
    if (const Refusal refused = orvalis::size_results(f, args, rows, cols, results.rows, results.cols))
        return refuse(refused);
    const Input& main = inputs[f.main_series >= 0 ? f.main_series : 0];
    for (int r = 0; r < f.n_results; ++r)
        orvalis::shown_shape(f, r, results.rows[r], results.cols[r], main.given_rows, main.given_cols,
                             &results.shown_rows[r], &results.shown_cols[r]);
    if (create_results(f, env, nout, results) != STATUS_OK) return STATUS_ERROR;

    f.run(args, results.args);

    for (int p = 0; p < nout && p < f.n_results; ++p) out[p] = results.created[f.designations[p]];
    return STATUS_OK;
}

// The gateway of function number Number: the generic frame over its
// description. Every C++ exception ends here as a Scilab error.
template <int Number>
int gateway(scilabEnv env, int nin, scilabVar* in, int nopt, scilabOpt, int nout, scilabVar* out)
{
    const FunctionDescription* f = orvalis::function_by_number(Number);
    const char* name = f ? f->name : "ORVALIS";
    try {
        if (f == nullptr) {
            Scierror(999, "%s: This function is not available in this build.\n", name);
            return STATUS_ERROR;
        }
        return call(*f, env, nin, in, nopt, nout, out);
    } catch (...) {
        return orvalis::scilab6::report_exception(name);
    }
}

struct Registration {
    const wchar_t* name;
    GW_C_FUNC function;
};

const Registration kRegistrations[] = {
#define ORVALIS_REGISTER(number, NAME) {L"" #NAME, &gateway<number>},
    ORVALIS_FUNCTIONS(ORVALIS_REGISTER)
#undef ORVALIS_REGISTER
#define ORVALIS_REGISTER_FITTING(NAME) {L"" #NAME, &orvalis::scilab6::gateway_##NAME},
    ORVALIS_FITTING_FUNCTIONS(ORVALIS_REGISTER_FITTING)
#undef ORVALIS_REGISTER_FITTING
#define ORVALIS_REGISTER_UTILITY(NAME) {L"" #NAME, &orvalis::scilab6::gateway_##NAME},
    ORVALIS_UTILITY_FUNCTIONS(ORVALIS_REGISTER_UTILITY)
#undef ORVALIS_REGISTER_UTILITY
};

} // namespace

// Entry point for addinter: called once for each name of the list given to
// addinter; registers that toolbox function. Returns 0, or 1 for a name this
// build does not provide.
extern "C" __attribute__((visibility("default"))) int ORVALISv01_scilab6_gateway(wchar_t* name)
{
    if (name == nullptr) return 1;
    try {
        for (const Registration& r : kRegistrations) {
            if (std::wcscmp(name, r.name) == 0) {
                addCFunction(r.name, r.function, L"orvalis");
                return 0;
            }
        }
    } catch (...) {
    }
    return 1;
}
