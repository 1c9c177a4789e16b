// Scilab 6 gateway of the ORVALIS toolbox.
//
// One generic routine, driven by the function descriptions of the catalog,
// serves every toolbox function: it checks the argument counts, the types and
// the shapes of the inputs (reporting in Scilab's own wording, error 999),
// creates the results filled with NaN, calls the computation and hands the
// results back in designation order. A template instantiated per function
// number binds the routine to one description, so the registration table
// below follows the function list and needs no change when a function is
// added. The functions for fitting and judging the models
// (fitting_gateway.cpp) are written by hand and registered from the same
// table, after the catalog's.
//
// Choices made here for Scilab users:
// - inputs are never written: Scilab 6 shares variables, so an input the
//   computation writes into (GR4J's fill fractions, clamped in place) is
//   copied to a scratch buffer first and the clamped copy is dropped;
// - values a computation leaves unwritten are NaN (after GR4J rejects its
//   time step: -9.999 then NaN);
// - an empty matrix [] given for an input with one fixed dimension (a column
//   series) is an empty series of that shape, and gives empty results;
// - the conventions of scilab6_conventions.h: vectors either way (a column
//   the description asks for may be given as a row; results shaped like the
//   main series take its orientation), CONVDATE converting every element of
//   a matrix, and defaults for trailing inputs (left out, or given as []);
//   the descriptions themselves are those of the classic gateway, unchanged;
// - every C++ exception stops at this boundary and becomes a Scilab error.
#include "catalog/catalog.h"
#include "catalog/function_list.h"
#include "catalog/input_shapes.h"
#include "catalog/input_values.h"
#include "catalog/result_cap.h"
#include "gateway/scilab6/fitting_gateway.h"
#include "gateway/scilab6/scilab6_errors.h"
#include "gateway/scilab6/scilab6_conventions.h"
#include "gateway/scilab6/trace_gateway.h"

#include <cstddef>
#include <cwchar>
#include <exception>
#include <limits>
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
using orvalis::scilab6::Conventions;
using orvalis::scilab6::InputDefault;

constexpr int kMaxArguments = 16;

int report_count(const char* name, const char* what, int min, int max)
{
    if (min == max)
        Scierror(999, "%s: Wrong number of %s arguments: %d expected.\n", name, what, min);
    else
        Scierror(999, "%s: Wrong number of %s arguments: %d to %d expected.\n", name, what, min, max);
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

bool is_real_matrix(scilabEnv env, scilabVar var)
{
    return scilab_isDouble(env, var) == 1 && scilab_isComplex(env, var) == 0;
}

// The default of an input left out or given as []: a column of its values,
// in a copy of its own (the computation may write it).
void default_input(const InputDefault& d, Input& input)
{
    input.real_copy.assign(d.values, d.values + d.count);
    input.data = input.real_copy.data();
    input.rows = input.given_rows = d.count;
    input.cols = input.given_cols = 1;
}

int fetch_input(const FunctionDescription& f, const Conventions& conventions, scilabEnv env, scilabVar var, int k,
                Input& input)
{
    const orvalis::InputDescription& wanted = f.inputs[k];
    const bool is_real = is_real_matrix(env, var);
    const bool is_int32 = scilab_isInt32(env, var) == 1;
    if (wanted.type == ElementType::real ? !is_real : !(is_real || is_int32)) {
        Scierror(999, "%s: Wrong type for input argument #%d: %s\n", f.name, k + 1,
                 wanted.type == ElementType::real ? "A real matrix expected."
                                                : "An int32 or real matrix expected.");
        return STATUS_ERROR;
    }
    // scilab_getDim2d returns the element count, not a status.
    input.rows = input.cols = -1;
    if (scilab_getDim(env, var) == 2) scilab_getDim2d(env, var, &input.rows, &input.cols);
    if (input.rows < 0 || input.cols < 0) {
        // A hypermatrix: report the shape that is expected.
        input.rows = input.cols = -1;
        return STATUS_OK;
    }
    // [] for an input with exactly one fixed dimension: empty, of that shape.
    if (input.rows == 0 && input.cols == 0) {
        const bool rows_fixed = wanted.rows.kind == DimRule::fixed;
        const bool cols_fixed = wanted.cols.kind == DimRule::fixed;
        if (cols_fixed && !rows_fixed) input.cols = wanted.cols.value;
        if (rows_fixed && !cols_fixed) input.rows = wanted.rows.value;
    }
    // Vectors either way: a row where a column is asked is read as that
    // column (the same elements in the same order); an input converted
    // element by element is read as the column of all its elements.
    input.given_rows = input.rows;
    input.given_cols = input.cols;
    if (conventions.whole_matrix && k == conventions.main_series) {
        input.rows = input.rows * input.cols;
        input.cols = 1;
    } else if (orvalis::column_vector(f, k) && input.rows == 1 && input.cols != 1) {
        input.rows = input.cols;
        input.cols = 1;
    }
    const std::size_t count = static_cast<std::size_t>(input.rows) * static_cast<std::size_t>(input.cols);
    // A copy (an input the computation writes, integers read from reals)
    // within the cap on result sizes before it is made.
    const bool copied = wanted.written || (is_real && wanted.type == ElementType::int32);
    if (copied && !orvalis::within_result_cap(input.rows, input.cols)) {
        Scierror(999, "%s\n",
                 orvalis::over_cap_refusal(f.name, k + 1, "a copy of the input", input.rows, input.cols,
                                           orvalis::scilab6::kRaiseResultCap)
                     .c_str());
        return STATUS_ERROR;
    }

    if (is_real) {
        double* values = nullptr;
        if (count > 0 && (scilab_getDoubleArray(env, var, &values) != STATUS_OK || values == nullptr)) {
            Scierror(999, "%s: Wrong type for input argument #%d: A real matrix expected.\n", f.name, k + 1);
            return STATUS_ERROR;
        }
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
        input.int32_copy.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double v = values[i];
            if (!orvalis::whole_int32(v)) {
                Scierror(999, "%s: Wrong value for input argument #%d: Integer values expected.\n",
                         f.name, k + 1);
                return STATUS_ERROR;
            }
            input.int32_copy[i] = static_cast<int>(v);
        }
        input.data = input.int32_copy.data();
        return STATUS_OK;
    }

    int* values = nullptr;
    if (count > 0 && (scilab_getInteger32Array(env, var, &values) != STATUS_OK || values == nullptr)) {
        Scierror(999, "%s: Wrong type for input argument #%d: An int32 or real matrix expected.\n",
                 f.name, k + 1);
        return STATUS_ERROR;
    }
    if (wanted.written && count > 0) {
        input.int32_copy.assign(values, values + count);
        input.data = input.int32_copy.data();
    } else {
        input.data = values;
    }
    return STATUS_OK;
}

// The frame of one toolbox function call.
int call(const FunctionDescription& f, scilabEnv env, int nin, scilabVar* in, int nopt, int nout, scilabVar* out)
{
    if (nopt > 0) {
        Scierror(999, "%s: Optional arguments are not accepted.\n", f.name);
        return STATUS_ERROR;
    }
    // A call used as a statement asks for no result: it gets the first,
    // as ans, like Scilab's own functions.
    if (nout == 0) nout = 1;
    const Conventions& conventions = orvalis::scilab6::conventions_of(f);
    const int min_inputs = orvalis::scilab6::min_inputs(f, conventions);
    if (nin < min_inputs || nin > f.max_inputs) return report_count(f.name, "input", min_inputs, f.max_inputs);
    if (nout < f.min_outputs || nout > f.max_outputs)
        return report_count(f.name, "output", f.min_outputs, f.max_outputs);
    if (f.n_inputs > kMaxArguments || f.n_results > kMaxArguments || f.max_inputs != f.n_inputs) {
        Scierror(999, "%s: This function is not available in this build.\n", f.name);
        return STATUS_ERROR;
    }

    // Types first, for every input in order, then the shapes. An input
    // left out, or given as [], takes its default where it has one.
    Input inputs[kMaxArguments];
    int rows[kMaxArguments];
    int cols[kMaxArguments];
    for (int k = 0; k < f.n_inputs; ++k) {
        const InputDefault* d = orvalis::scilab6::default_of(conventions, k);
        if (d != nullptr && (k >= nin || (is_real_matrix(env, in[k]) && scilab_isEmpty(env, in[k]) == 1)))
            default_input(*d, inputs[k]);
        else if (k >= nin)
            return report_count(f.name, "input", f.max_inputs, f.max_inputs);
        else if (fetch_input(f, conventions, env, in[k], k, inputs[k]) != STATUS_OK)
            return STATUS_ERROR;
        rows[k] = inputs[k].rows;
        cols[k] = inputs[k].cols;
    }
    for (int k = 0; k < f.n_inputs; ++k) {
        if (rows[k] < 0 || !orvalis::input_shape_ok(f, k, rows, cols)) {
            Scierror(999, "%s: Wrong size for input argument #%d: %s\n", f.name, k + 1,
                     orvalis::expected_shape(f, k, rows).c_str());
            return STATUS_ERROR;
        }
    }

    // Zero-sized data still gets a valid address.
    alignas(double) static unsigned char no_data[sizeof(double)];
    Arg args[kMaxArguments];
    for (int k = 0; k < f.n_inputs; ++k)
        args[k] = Arg{inputs[k].data ? inputs[k].data : no_data, rows[k], cols[k]};

    // The description's checks, then those for values the plain routine
    // answers without computing (an unknown mode).
    const char* expected = "";
    if (const int refused = orvalis::refused_input(f, args, &expected)) {
        Scierror(999, "%s: Wrong value for input argument #%d: %s\n", f.name, refused, expected);
        return STATUS_ERROR;
    }

    // Result sizes: from the input shapes, or from input values.
    int result_rows[kMaxArguments];
    int result_cols[kMaxArguments];
    for (int r = 0; r < f.n_results; ++r) {
        if (!orvalis::result_size_of(f, r, args, rows, cols, &result_rows[r], &result_cols[r])) {
            Scierror(999, "%s: Wrong value for the input arguments: no valid size for result #%d.\n",
                     f.name, r + 1);
            return STATUS_ERROR;
        }
    }

    // The shape Scilab gets: that of the computation, but for results shaped
    // like the main series, which take the shape it was given in (a row for
    // a row of more than one value; CONVDATE's values any matrix).
    int shown_rows[kMaxArguments];
    int shown_cols[kMaxArguments];
    const int main = conventions.main_series;
    for (int r = 0; r < f.n_results; ++r) {
        shown_rows[r] = result_rows[r];
        shown_cols[r] = result_cols[r];
        if (!orvalis::follows_main_series(f, main, r)) continue;
        if (conventions.whole_matrix) {
            shown_rows[r] = inputs[main].given_rows;
            shown_cols[r] = inputs[main].given_cols;
        } else if (inputs[main].given_rows == 1 && inputs[main].given_cols > 1 && result_cols[r] == 1) {
            shown_rows[r] = 1;
            shown_cols[r] = result_rows[r];
        }
    }

    // Results the caller asked for are Scilab matrices; the others are
    // scratch buffers the computation still needs. All start as NaN.
    int returned_at[kMaxArguments];
    for (int r = 0; r < f.n_results; ++r) returned_at[r] = -1;
    for (int p = 0; p < nout && p < f.n_results; ++p) returned_at[f.designations[p]] = p;

    // Every result within the cap on result sizes, before any is created;
    // a Scilab matrix holds fewer than 2^31 elements whatever the cap.
    for (int r = 0; r < f.n_results; ++r) {
        if (!orvalis::within_result_cap(result_rows[r], result_cols[r])) {
            Scierror(999, "%s\n",
                     orvalis::over_cap_refusal(f.name, orvalis::size_argument(f, r), "a result", result_rows[r],
                                               result_cols[r], orvalis::scilab6::kRaiseResultCap)
                         .c_str());
            return STATUS_ERROR;
        }
        if (static_cast<double>(result_rows[r]) * result_cols[r] > 2147483647.0)
            return refuse_size(f, r, result_rows[r], result_cols[r], "more elements than a Scilab matrix holds");
    }

    std::vector<double> scratch[kMaxArguments];
    for (int r = 0; r < f.n_results; ++r) {
        if (returned_at[r] >= 0) continue;
        try {
            scratch[r].resize(static_cast<std::size_t>(result_rows[r]) * static_cast<std::size_t>(result_cols[r]));
        } catch (const std::bad_alloc&) {
            return refuse_size(f, r, result_rows[r], result_cols[r], "not enough memory");
        }
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    scilabVar created[kMaxArguments] = {};
    Arg results[kMaxArguments];
    for (int r = 0; r < f.n_results; ++r) {
        const std::size_t count = static_cast<std::size_t>(result_rows[r]) * static_cast<std::size_t>(result_cols[r]);
        double* values = scratch[r].data();
        if (returned_at[r] >= 0) {
            // Scilab reports a matrix it cannot allocate by an exception.
            try {
                created[r] = scilab_createDoubleMatrix2d(env, shown_rows[r], shown_cols[r], 0);
            } catch (...) {
                created[r] = nullptr;
            }
            if (created[r] == nullptr && count > 0)
                return refuse_size(f, r, result_rows[r], result_cols[r], "not enough memory");
            if (created[r] == nullptr ||
                (count > 0 && (scilab_getDoubleArray(env, created[r], &values) != STATUS_OK || values == nullptr))) {
                Scierror(999, "%s: Memory allocation error.\n", f.name);
                return STATUS_ERROR;
            }
        }
        for (std::size_t i = 0; i < count; ++i) values[i] = nan;
        results[r] = Arg{count > 0 ? static_cast<void*>(values) : static_cast<void*>(no_data),
                         result_rows[r], result_cols[r]};
    }

    f.run(args, results);

    for (int p = 0; p < nout && p < f.n_results; ++p) out[p] = created[f.designations[p]];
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
